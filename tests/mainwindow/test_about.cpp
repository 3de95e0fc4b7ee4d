/*
 * Tests the about box. The date and mail-link helpers are checked alone. The box itself is then
 * checked for its texts in each language, its fallback texts when the version is missing or the
 * date is malformed, and its link clicks. Its layout is checked in every skin, along with its OK
 * button and its modal placement over an owner window. The fixture builds each box from an
 * AboutBoxSource whose openUrl only records URLs, and clicks labels with synthetic mouse events.
 * When VELOR_RENDER_DIR is set, boxes are also saved as images.
 */
#include <gtest/gtest.h>

#include "common/ContrastRatio.h"
#include "common/QtTestApplication.h"

#include "mainwindow/About.h"
#include "platform/Language.h"
#include "platform/widgets/SkinManager.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QUrlQuery>

#include <memory>

namespace {

struct AboutFixture : ::testing::Test {
    // Every URL the box asked to open, in the order asked; cleared by the tests between groups of
    // clicks.
    std::vector<QUrl> opened;

    // lang 1 gives the English texts and 0 the Russian ones. The title holds characters that have
    // a meaning in URLs (&, #, +, =, ?, /), so the mail tests also check escaping.
    AboutBoxSource source(int lang, const QString &version = QStringLiteral("2.3.0.65"),
                          const QString &date = QStringLiteral("Aug  2 2022"))
    {
        AboutBoxSource s;
        s.fileVersion = version;
        s.buildDate = date;
        s.lang = lang;
        s.applicationTitle = QStringLiteral("VELOR-3.9/4.1 - [a&b #1+2=3 ?x.velor]*");
        // Captures the request instead of starting a browser or mail program.
        s.openUrl = [this](const QUrl &url) { opened.push_back(url); };
        return s;
    }

    // Sends a press and a release at (2, 2) inside the widget, as a real click would. sendEvent
    // delivers each one before returning, so opened is already filled when click returns.
    static void click(QWidget *w)
    {
        const QPointF pos(2, 2);
        QMouseEvent press(QEvent::MouseButtonPress, pos, w->mapToGlobal(pos), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, pos, w->mapToGlobal(pos), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(w, &release);
    }
};

} // namespace

// Build dates come in the compiler's "Mmm dd yyyy" form, with a single-digit day padded by a
// blank. English turns them into ", Mon/d/yyyy", and Russian into the day, the month in its
// genitive form and the year.
TEST(AboutDate, BuildDateBecomesTheVersionLinesDateText)
{
    struct Case {
        const char *date;
        int lang;
        const char16_t *text;
    } cases[] = {
        {"Aug  2 2022", 1, u", Aug/2/2022"},
        {"Aug  2 2022", 0, u" от 2 августа 2022 г."},
        {"Dec 12 2022", 1, u", Dec/12/2022"},
        {"Dec 12 2022", 0, u" от 12 декабря 2022 г."},
        {"May  9 2026", 0, u" от 9 мая 2026 г."},
        {"Xyz  1 2024", 0, u" от 1 января 2024 г."}, // an unknown month word
    };
    // The last case shows that an unrecognised month word is read as January instead of failing.
    for (const Case &c : cases) {
        QString text;
        ASSERT_TRUE(AboutDateText(QString::fromLatin1(c.date), c.lang, text)) << c.date;
        EXPECT_EQ(text, QString::fromUtf16(c.text)) << c.date;
    }
    // Texts that are not three words within their lengths.
    for (const char *bad : {"", "Aug 2", "Aug  2 2022 12:00", "August 2 2022", "Aug 123 2022", "Aug 2 20222"}) {
        QString text = QStringLiteral("kept");
        EXPECT_FALSE(AboutDateText(QString::fromLatin1(bad), 1, text)) << bad;
    }
    // The compiler's own date has that form.
    QString text;
    // Passes no owner; only the build date of the returned source is used.
    EXPECT_TRUE(AboutDateText(CurrentAboutBoxSource(nullptr).buildDate, 1, text));
}

TEST(AboutMail, MailUrlCarriesTheTitleExactly)
{
    for (const char16_t *subject : {u"VELOR-3.9/4.1", u"VELOR-3.9/4.1 - [a&b #1+2=3 ?x.velor]*",
                                    u"ВЕЛОР-3.9/4.1 - [Объект 5%.velor]"}) {
        const QString title = QString::fromUtf16(subject);
        // The subject is the window title as given, so every character listed in the loop must
        // survive the round trip unchanged.
        const QUrl url = AboutMailUrl(QStringLiteral("info@tavrolix.example"), title);
        ASSERT_TRUE(url.isValid());
        EXPECT_EQ(url.scheme(), "mailto");
        EXPECT_EQ(url.path(), "info@tavrolix.example");
        const QUrlQuery query(url);
        // Exactly one item proves that '&' and '=' in the title were escaped; "a&b" left raw would
        // split into a second item.
        ASSERT_EQ(query.queryItems().size(), 1) << url.toString().toStdString();
        EXPECT_EQ(query.queryItemValue(QStringLiteral("Subject"), QUrl::FullyDecoded), title);
        // Round trip through the text form that the desktop receives.
        const QUrl back(QString::fromLatin1(url.toEncoded()), QUrl::StrictMode);
        EXPECT_EQ(QUrlQuery(back).queryItemValue(QStringLiteral("Subject"), QUrl::FullyDecoded), title);
        EXPECT_TRUE(url.toString().startsWith(QStringLiteral("mailto:info@tavrolix.example?Subject=")));
    }
}

TEST_F(AboutFixture, EnglishTexts)
{
    TAboutBox box(source(1));
    EXPECT_EQ(box.windowTitle(), "About...");
    EXPECT_EQ(box.ProductName->text(), "VELOR-3.9/4.1");
    EXPECT_EQ(box.Version->text(), "Version 2.3.0.65, Aug/2/2022");
    EXPECT_EQ(box.LabelFax->text(), "Phone/Fax:");
    EXPECT_EQ(box.LabelMulti->text(), "(multi-line)");
    EXPECT_EQ(box.LabelMulti2->text(), "(multi-line)");
    EXPECT_EQ(box.LabelSite->text(), "Site:");
    EXPECT_EQ(box.LabelInfo->text(), "General questions:");
    EXPECT_EQ(box.LabelTech->text(), "Technical Support:");
    EXPECT_EQ(box.LabelService->text(), "Service:");
    EXPECT_EQ(box.txtCopyright->text(), QString::fromUtf16(aboutdata::CopyrightEnglish));
    EXPECT_EQ(box.LabelWWW->text(), QString::fromUtf16(aboutdata::WebAddress));
    // The tool tips of the mail labels stay Russian even in the English box.
    EXPECT_EQ(box.LabelEMail->toolTip(), QString::fromUtf16(u"Написать письмо"));
    EXPECT_EQ(box.LabelEMailService->toolTip(), QString::fromUtf16(u"Написать письмо"));
    // The web link and the logo share one tool tip, as they open the same page.
    EXPECT_EQ(box.LabelWWW->toolTip(), box.ProgramIcon->toolTip());
}

TEST_F(AboutFixture, RussianTexts)
{
    TAboutBox box(source(0, QStringLiteral("2.3.0.65"), QStringLiteral("Dec 12 2022")));
    EXPECT_EQ(box.windowTitle(), QString::fromUtf16(u"О программе..."));
    EXPECT_EQ(box.ProductName->text(), QString::fromUtf16(u"ВЕЛОР-3.9/4.1"));
    // "Версия " ends in a blank: two blanks before the number.
    EXPECT_EQ(box.Version->text(), QString::fromUtf16(u"Версия  2.3.0.65 от 12 декабря 2022 г."));
    EXPECT_EQ(box.LabelFax->text(), QString::fromUtf16(u"тел./факс.:"));
    EXPECT_EQ(box.LabelMulti2->text(), QString::fromUtf16(u"(многоканальный)"));
    EXPECT_EQ(box.LabelSite->text(), QString::fromUtf16(u"Сайт:"));
    EXPECT_EQ(box.LabelInfo->text(), QString::fromUtf16(u"Общие вопросы:"));
    EXPECT_EQ(box.LabelTech->text(), QString::fromUtf16(u"Техподдержка:"));
    EXPECT_EQ(box.LabelService->text(), QString::fromUtf16(u"Сервис:"));
    EXPECT_EQ(box.txtCopyright->text(), QString::fromUtf16(aboutdata::CopyrightRussian));
}

TEST_F(AboutFixture, MissingVersionOrBadDateKeepsDesignTexts)
{
    // With no version, every text keeps its design value. That includes the Russian title and
    // headings, even though English was asked for.
    TAboutBox none(source(1, QString()));
    EXPECT_EQ(none.windowTitle(), QString::fromUtf16(u"О программе..."));
    EXPECT_EQ(none.ProductName->text(), "Product Name");
    EXPECT_EQ(none.Version->text(), "Version");
    EXPECT_EQ(none.txtCopyright->text(), "Copyright");
    EXPECT_EQ(none.LabelSite->text(), QString::fromUtf16(u"Сайт:"));

    // A date that is not three words: headings change, version and
    // copyright keep their design texts.
    TAboutBox badDate(source(1, QStringLiteral("2.3.0.65"), QStringLiteral("2022-08-02")));
    EXPECT_EQ(badDate.LabelSite->text(), "Site:");
    EXPECT_EQ(badDate.ProductName->text(), "VELOR-3.9/4.1");
    EXPECT_EQ(badDate.Version->text(), "Version");
    EXPECT_EQ(badDate.txtCopyright->text(), "Copyright");
}

TEST_F(AboutFixture, LinksOpenTheWebPageOrANewMessage)
{
    TAboutBox box(source(1));
    box.show();
    QApplication::processEvents();

    // The logo opens the same address as the web link, so the two clicks give two equal URLs.
    click(box.LabelWWW);
    click(box.ProgramIcon);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], QUrl(QString::fromUtf16(aboutdata::WebAddress)));
    EXPECT_EQ(opened[1], opened[0]);
    EXPECT_EQ(opened[0].scheme(), "http");

    opened.clear();
    click(box.LabelEMail);
    click(box.LabelEMailTech);
    click(box.LabelEMailService);
    // The count of three proves that clicking the heading added nothing.
    click(box.LabelSite); // a heading opens nothing
    ASSERT_EQ(opened.size(), 3u);
    const QLabel *labels[] = {box.LabelEMail, box.LabelEMailTech, box.LabelEMailService};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(opened[i].scheme(), "mailto");
        EXPECT_EQ(opened[i].path(), labels[i]->text());
        EXPECT_EQ(QUrlQuery(opened[i]).queryItemValue(QStringLiteral("Subject"), QUrl::FullyDecoded),
                  "VELOR-3.9/4.1 - [a&b #1+2=3 ?x.velor]*");
    }
    // The address is read from the caption.
    box.LabelEMailTech->setText(QStringLiteral("other@example.org"));
    opened.clear();
    click(box.LabelEMailTech);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].path(), "other@example.org");
}

// Every text of the box whole, in its place of the form's arrangement, in
// both languages, in the plain look and in every skin. The widest texts:
// the longest Russian month and a two-digit day.
TEST_F(AboutFixture, EveryTextIsWholeInItsPlaceInBothLanguagesAndEverySkin)
{
    platform::SkinManager skins;
    // The empty name stands for the plain look and comes first; the skin manager is inactive for
    // it.
    QStringList looks{QString()};
    looks << platform::BuiltInSkinNames();
    for (const QString &look : looks) {
        skins.SetSkinName(look);
        skins.SetActive(!look.isEmpty());
        for (const int lang : {0, 1}) {
            const std::string where = (look.isEmpty() ? std::string("plain look") : look.toStdString()) +
                                      (lang == 0 ? ", Russian" : ", English");
            // A long version number and a two-digit day give the widest version line to fit.
            TAboutBox box(source(lang, QStringLiteral("12.34.567.8901"), QStringLiteral("Sep 30 2026")));
            box.show();
            QApplication::processEvents();

            // Never smaller than the design, fixed, the panel inside, OK below it.
            EXPECT_GE(box.width(), TAboutBox::ClientWidth) << where;
            EXPECT_GE(box.height(), TAboutBox::ClientHeight) << where;
            // Equal minimum and maximum sizes mean the box cannot be resized.
            EXPECT_EQ(box.minimumSize(), box.maximumSize()) << where;
            EXPECT_TRUE(box.rect().contains(box.Panel1->geometry())) << where;
            EXPECT_TRUE(box.rect().contains(box.OKButton->geometry())) << where;
            EXPECT_GT(box.OKButton->y(), box.Panel1->geometry().bottom()) << where;
            EXPECT_EQ(box.ProgramIcon->geometry(), QRect(8, 16, 74, 45)) << where;

            const QList<QLabel *> labels = box.Panel1->findChildren<QLabel *>();
            // The box's font in every look.
            for (QLabel *label : labels) {
                if (label != box.ProgramIcon) {
                    EXPECT_EQ(label->font().pointSize(), box.font().pointSize()) << where;
                }
            }
            // Sixteen labels, the logo among them. Each later pair check compares every label with
            // the other fifteen.
            ASSERT_EQ(labels.size(), 16) << where;
            for (QLabel *label : labels) {
                const std::string name = label->objectName().toStdString() + " (" + where + ")";
                EXPECT_TRUE(box.Panel1->contentsRect().contains(label->geometry())) << name;
                if (label == box.ProgramIcon)
                    continue;
                const QFontMetrics metrics(label->font());
                const QStringList lines = label->text().split(QLatin1Char('\n'));
                // Each line of a multi-line caption must fit the label's width on its own; the
                // height must hold all the lines.
                for (const QString &line : lines)
                    EXPECT_GE(label->contentsRect().width(), metrics.horizontalAdvance(line))
                        << name << ": " << line.toStdString();
                EXPECT_GE(label->contentsRect().height(), metrics.height() * lines.size()) << name;
                for (QLabel *other : labels) {
                    if (other != label) {
                        EXPECT_FALSE(label->geometry().intersects(other->geometry()))
                            << name << " and " << other->objectName().toStdString();
                    }
                }
            }

            // The arrangement: product and version beside the logo, one
            // under the other; the copyright under them; fax heading, numbers
            // and marks left to right, each mark beside its number; headings
            // left of their links, the four rows in order.
            const auto leftOf = [](QWidget *a, QWidget *b) { return a->geometry().right() < b->x(); };
            const auto above = [](QWidget *a, QWidget *b) { return a->geometry().bottom() < b->y(); };
            EXPECT_TRUE(leftOf(box.ProgramIcon, box.ProductName)) << where;
            EXPECT_TRUE(above(box.ProductName, box.Version)) << where;
            EXPECT_TRUE(above(box.Version, box.txtCopyright)) << where;
            EXPECT_TRUE(above(box.txtCopyright, box.LabelFax)) << where;
            EXPECT_TRUE(leftOf(box.LabelFax, box.Comments)) << where;
            EXPECT_TRUE(leftOf(box.Comments, box.LabelMulti)) << where;
            EXPECT_EQ(box.LabelMulti->y(), box.Comments->y()) << where;
            EXPECT_TRUE(above(box.LabelMulti, box.LabelMulti2)) << where;
            // Both marks start above the bottom of the multi-line numbers, so each stays beside
            // them.
            EXPECT_LT(box.LabelMulti2->y(), box.Comments->geometry().bottom()) << where;
            QLabel *const rows[][2] = {{box.LabelSite, box.LabelWWW},
                                       {box.LabelInfo, box.LabelEMail},
                                       {box.LabelTech, box.LabelEMailTech},
                                       {box.LabelService, box.LabelEMailService}};
            for (int r = 0; r < 4; ++r) {
                EXPECT_TRUE(leftOf(rows[r][0], rows[r][1])) << where << " row " << r;
                EXPECT_EQ(rows[r][0]->y(), rows[r][1]->y()) << where << " row " << r;
                // All four links start at the x of the first row's link, forming one column.
                EXPECT_EQ(rows[r][1]->x(), rows[0][1]->x()) << where << " row " << r;
                if (r > 0) {
                    EXPECT_TRUE(above(rows[r - 1][0], rows[r][0])) << where << " row " << r;
                }
            }
            EXPECT_TRUE(above(box.Comments, box.LabelSite)) << where;

            // Links read well on the panel: the skin's link colour, or the
            // platform's own in the plain look.
            const QColor background = box.Panel1->palette().color(box.Panel1->backgroundRole());
            for (QLabel *link : {box.LabelWWW, box.LabelEMail, box.LabelEMailTech, box.LabelEMailService}) {
                const QColor colour = link->palette().color(link->foregroundRole());
                EXPECT_TRUE(link->font().underline()) << where;
                if (look.isEmpty()) {
                    EXPECT_EQ(colour, QApplication::palette().color(QPalette::Link)) << where;
                } else {
                    // 4.5 to 1 is the common minimum contrast for body text.
                    EXPECT_GE(velortest::ContrastRatio(colour, background), 4.5) << where;
                }
            }
            // The box of the look the screenshots are made of.
            const QString dir = qEnvironmentVariable("VELOR_RENDER_DIR");
            // The file name uses "plain" or the skin name without its last 11 characters and
            // without blanks, plus "ru" or "en".
            if (!dir.isEmpty())
                box.grab().save(QDir(dir).filePath(QStringLiteral("about-%1-%2.png")
                                                       .arg(look.isEmpty() ? QStringLiteral("plain")
                                                                           : look.chopped(11).remove(QLatin1Char(' ')))
                                                       .arg(lang == 0 ? QStringLiteral("ru") : QStringLiteral("en"))));
        }
    }
}

TEST_F(AboutFixture, OkButtonIsTheDefaultAndClosesTheBox)
{
    TAboutBox box(source(1));
    EXPECT_TRUE(box.OKButton->isDefault());
    EXPECT_EQ(box.OKButton->text(), QStringLiteral("OK"));
    box.show();
    QApplication::processEvents();
    // click runs synchronously, so the result and the hidden state can be checked at once.
    box.OKButton->click();
    EXPECT_EQ(box.result(), QDialog::Accepted);
    EXPECT_FALSE(box.isVisible());
}

TEST_F(AboutFixture, ShownModallyCentredOnTheMainWindow)
{
    // The box's version line is expected to come from the application version set here. The
    // English setting makes the title "About...".
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    platform::LangIndex = 1;
    QWidget owner;
    owner.setWindowTitle(QStringLiteral("VELOR-3.9/4.1"));
    owner.setGeometry(130, 90, 800, 600);
    owner.show();
    QApplication::processEvents();

    bool seen = false;
    // Runs inside the modal loop that ShowAboutBox starts. If ASSERT_NE fails it only leaves the
    // lambda, and seen stays false for the check after the call.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<TAboutBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen = true;
        const QRect o = owner.frameGeometry();
        // Placed before it was shown, when its frame was its client area.
        const QSize f = box->size();
        // The box is centred on the owner's frame. For example, a frame at left 130 and 800 wide
        // with a box 400 wide puts the box's left edge at 130 + (800 - 400) / 2 = 330.
        EXPECT_EQ(box->frameGeometry().topLeft(),
                  QPoint(o.left() + (o.width() - f.width()) / 2, o.top() + (o.height() - f.height()) / 2));
        EXPECT_TRUE(box->Version->text().startsWith(QStringLiteral("Version 1.0.0, ")));
        EXPECT_EQ(box->windowTitle(), "About...");
        const QString dir = qEnvironmentVariable("VELOR_RENDER_DIR");
        if (!dir.isEmpty())
            box->grab().save(QDir(dir).filePath(QStringLiteral("about-en.png")));
        // Accepting ends the modal loop so that ShowAboutBox can return.
        box->OKButton->click();
    });
    ShowAboutBox(&owner);
    EXPECT_TRUE(seen);
    // The box is gone after the call.
    EXPECT_TRUE(owner.findChildren<TAboutBox *>().isEmpty());
    // Restores the globals changed above so that later tests start from Russian and an empty
    // version.
    platform::LangIndex = 0;
    QCoreApplication::setApplicationVersion(QString());
}

TEST_F(AboutFixture, RendersInRussian)
{
    TAboutBox box(source(0));
    box.show();
    QApplication::processEvents();
    const QImage image = box.grab().toImage();
    // The grab covers exactly the box, with no frame added; the image is only written when
    // VELOR_RENDER_DIR is set.
    EXPECT_EQ(image.size(), box.size());
    const QString dir = qEnvironmentVariable("VELOR_RENDER_DIR");
    if (!dir.isEmpty())
        image.save(QDir(dir).filePath(QStringLiteral("about-ru.png")));
}
