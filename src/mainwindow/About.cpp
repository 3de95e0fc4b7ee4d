/*
 * Builds and runs the modal About dialog. CurrentAboutBoxSource gathers the version, build date,
 * language and title, and the constructor places every label at its design position beside a drawn
 * logo. FormCreate then puts in the texts of the chosen language, but only when a version is
 * known, and Arrange moves the labels apart and grows the panel and the box to fit them. Clicks on
 * the logo and on the link labels reach eventFilter, which turns them into a web or mailto URL for
 * the openUrl callback. ShowAboutBox builds the box, centres it on the owner window and runs it.
 */
#include "mainwindow/About.h"

#include "mainwindow/Messages.h"
#include "platform/Language.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QDesktopServices>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QUrlQuery>

#include <algorithm>

namespace aboutdata {
// The maker's contact data. These are stand-ins on the reserved ".example"
// domain and an unassigned number, so that nothing points at a stranger's
// site or telephone until the maker's real data is filled in here.
const char16_t *const WebAddress = u"http://www.tavrolix.example";
const char16_t *const MailGeneral = u"info@tavrolix.example";
const char16_t *const MailSupport = u"support@tavrolix.example";
const char16_t *const MailService = u"service@tavrolix.example";
const char16_t *const Phones = u"+7 (000) 000-00-00\n+7 (000) 000-00-01";
const char16_t *const CopyrightRussian = u"(C) «Тавроликс»";
const char16_t *const CopyrightEnglish = u"(C) Tavrolix";
const char16_t *const WebHint = u"Посетить сайт компании «Тавроликс»";
const char16_t *const MailHint = u"Написать письмо";
} // namespace aboutdata

namespace {

// Turns a null-terminated UTF-16 literal from aboutdata into a QString.
QString fromU16(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// The date this unit was compiled: "Mmm dd yyyy".
QString compiledDate()
{
    // __DATE__ pads a one-digit day with a space, giving two spaces after the month;
    // AboutDateText's SkipEmptyParts absorbs the extra one.
    return QString::fromLatin1(__DATE__);
}

// Maps a three-letter English month abbreviation to its Russian genitive form, framed by spaces so
// it can sit between day and year. An abbreviation not in the table yields the January form rather
// than failing.
QString russianMonth(const QString &month)
{
    static const struct {
        const char *english;
        const char16_t *russian;
    } months[] = {
        {"Jan", u" января "},  {"Feb", u" февраля "}, {"Mar", u" марта "},    {"Apr", u" апреля "},
        {"May", u" мая "},     {"Jun", u" июня "},    {"Jul", u" июля "},     {"Aug", u" августа "},
        {"Sep", u" сентября "}, {"Oct", u" октября "}, {"Nov", u" ноября "}, {"Dec", u" декабря "},
    };
    for (const auto &m : months) {
        if (month == QLatin1String(m.english))
            return QString::fromUtf16(m.russian);
    }
    return QString::fromUtf16(u" января ");
}

} // namespace

// Example: the words "Jun", "7" and a four-digit year give ", Jun/7/" plus the year in English. In
// Russian the same words give the day, the month's genitive form, the year and the year
// abbreviation.
bool AboutDateText(const QString &buildDate, int lang, QString &dateText)
{
    const QStringList words = buildDate.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() != 3 || words[0].size() > 3 || words[1].size() > 2 || words[2].size() > 4)
        return false;
    const QString &month = words[0];
    const QString &day = words[1];
    const QString &year = words[2];
    // Only lang 0 is Russian; any other value takes the English month/day/year form after a comma.
    if (lang == 0)
        dateText = QString::fromUtf16(u" от ") + day + russianMonth(month) + year + QString::fromUtf16(u" г.");
    else
        dateText = QStringLiteral(", ") + month + QLatin1Char('/') + day + QLatin1Char('/') + year;
    return true;
}

QUrl AboutMailUrl(const QString &address, const QString &subject)
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(address);
    // Every character of the subject that means something in a URL query
    // is escaped, so the mail program gets the title exactly.
    QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(subject));
    url.setQuery(QStringLiteral("Subject=") + encoded, QUrl::StrictMode);
    return url;
}

// lang is collapsed to 0 or 1 from the shared LangIndex. The title comes from the owner's
// top-level window and falls back to the application name when there is no owner or its title is
// empty.
AboutBoxSource CurrentAboutBoxSource(const QWidget *owner)
{
    AboutBoxSource s;
    s.fileVersion = QCoreApplication::applicationVersion();
    s.buildDate = compiledDate();
    s.lang = platform::LangIndex.load() == 0 ? 0 : 1;
    if (owner)
        s.applicationTitle = owner->window()->windowTitle();
    if (s.applicationTitle.isEmpty())
        s.applicationTitle = QCoreApplication::applicationName();
    return s;
}

// The pixmap is 74x44, while the icon label is 74x45 with scaled contents, so the logo is
// stretched by one pixel in height.
QPixmap AboutLogo()
{
    QPixmap pixmap(74, 44);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // A blue plate with the maker's monogram and the rings of an impact.
    QLinearGradient plate(0, 0, 0, 44);
    plate.setColorAt(0, QColor(40, 96, 176));
    plate.setColorAt(1, QColor(16, 48, 104));
    p.setPen(QPen(QColor(10, 30, 70), 1));
    p.setBrush(plate);
    // The half-pixel offset puts the one-pixel border on pixel centres, so antialiasing keeps it
    // sharp.
    p.drawRoundedRect(QRectF(0.5, 0.5, 73, 43), 7, 7);
    p.setBrush(Qt::NoBrush);
    const QPointF hit(20, 22);
    // Three rings around (20, 22) with radii 5, 11 and 17 and alpha 220, 160 and 100, so they fade
    // outward.
    for (int r = 0; r < 3; ++r) {
        p.setPen(QPen(QColor(255, 255, 255, 220 - 60 * r), 2));
        p.drawEllipse(hit, 5.0 + 6.0 * r, 5.0 + 6.0 * r);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 200, 40));
    p.drawEllipse(hit, 3.0, 3.0);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(26);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(38, 0, 34, 44), Qt::AlignCenter, QStringLiteral("T"));
    return pixmap;
}

TAboutBox::TAboutBox(const AboutBoxSource &source, QWidget *parent) : QDialog(parent), m_source(source)
{
    // When the caller passes no opener, URLs go to the desktop's handler; a caller may supply its
    // own to receive the clicks instead.
    if (!m_source.openUrl)
        m_source.openUrl = [](const QUrl &url) { QDesktopServices::openUrl(url); };

    setObjectName(QStringLiteral("AboutBox"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // Fixed at the design size for now; Arrange may enlarge it but never shrinks it below this.
    setFixedSize(ClientWidth, ClientHeight);
    setModal(true);
    // "MS Sans Serif" 8 points: its nearest Linux twins.
    QFont f(QStringLiteral("Liberation Sans"));
    f.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    f.setPointSize(8);
    setFont(f);

    // Design texts, kept when the program has no version information.
    setWindowTitle(QString::fromUtf16(u"О программе..."));

    // Every label is a direct child of this panel, which Arrange relies on when it collects them
    // with findChildren.
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setLineWidth(2);
    Panel1->setGeometry(8, 8, 297, 210);

    ProgramIcon = new QLabel(Panel1);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setGeometry(8, 16, 74, 45);
    ProgramIcon->setScaledContents(true);
    // The event filter makes the logo clickable in the same way as the site link.
    ProgramIcon->setPixmap(AboutLogo());
    ProgramIcon->setCursor(Qt::PointingHandCursor);
    ProgramIcon->setToolTip(fromU16(aboutdata::WebHint));
    ProgramIcon->installEventFilter(this);

    ProductName = makeLabel(96, 16, QStringLiteral("Product Name"));
    ProductName->setObjectName(QStringLiteral("ProductName"));
    Version = makeLabel(96, 40, QStringLiteral("Version"));
    Version->setObjectName(QStringLiteral("Version"));
    txtCopyright = makeLabel(8, 64, QStringLiteral("Copyright"));
    txtCopyright->setObjectName(QStringLiteral("txtCopyright"));
    LabelFax = makeLabel(8, 88, QString::fromUtf16(u"тел./факс.:"));
    LabelFax->setObjectName(QStringLiteral("LabelFax"));
    // A plain QLabel rather than makeLabel, so that it keeps word wrap and an explicit geometry.
    // Arrange leaves it out of adjustSize and sizes it from the phone lines.
    Comments = new QLabel(fromU16(aboutdata::Phones), Panel1);
    Comments->setFont(font());
    Comments->setObjectName(QStringLiteral("Comments"));
    Comments->setWordWrap(true);
    Comments->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Comments->setGeometry(72, 88, 96, 26);
    LabelMulti = makeLabel(168, 88, QString::fromUtf16(u"(многоканальный)"));
    LabelMulti->setObjectName(QStringLiteral("LabelMulti"));
    LabelMulti2 = makeLabel(168, 101, QString::fromUtf16(u"(многоканальный)"));
    LabelMulti2->setObjectName(QStringLiteral("LabelMulti2"));

    LabelSite = makeLabel(56, 130, QString::fromUtf16(u"Сайт:"));
    LabelSite->setObjectName(QStringLiteral("LabelSite"));
    LabelWWW = makeLink(152, 130, fromU16(aboutdata::WebAddress), fromU16(aboutdata::WebHint));
    LabelWWW->setObjectName(QStringLiteral("LabelWWW"));
    LabelInfo = makeLabel(56, 146, QString::fromUtf16(u"Общие вопросы:"));
    LabelInfo->setObjectName(QStringLiteral("LabelInfo"));
    LabelEMail = makeLink(152, 146, fromU16(aboutdata::MailGeneral), fromU16(aboutdata::MailHint));
    LabelEMail->setObjectName(QStringLiteral("LabelEMail"));
    LabelTech = makeLabel(56, 162, QString::fromUtf16(u"Техподдержка:"));
    LabelTech->setObjectName(QStringLiteral("LabelTech"));
    LabelEMailTech = makeLink(152, 162, fromU16(aboutdata::MailSupport), fromU16(aboutdata::MailHint));
    LabelEMailTech->setObjectName(QStringLiteral("LabelEMailTech"));
    LabelService = makeLabel(56, 177, QString::fromUtf16(u"Сервис:"));
    LabelService->setObjectName(QStringLiteral("LabelService"));
    LabelEMailService = makeLink(152, 177, fromU16(aboutdata::MailService), fromU16(aboutdata::MailHint));
    LabelEMailService->setObjectName(QStringLiteral("LabelEMailService"));

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setFont(font());
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(124, 234, 75, 25);
    OKButton->setDefault(true);
    OKButton->setAutoDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    // FormCreate must set the final texts first, so that Arrange measures the texts actually
    // shown.
    FormCreate();
    Arrange();
}

// Creates a label in Panel1 at (left, top), sized to its text. Plain text keeps any markup
// characters in a text from being interpreted.
QLabel *TAboutBox::makeLabel(int left, int top, const QString &text)
{
    auto *label = new QLabel(text, Panel1);
    // Its own font: under a skin's application style sheet a child does not
    // take the box's font.
    label->setFont(font());
    label->setTextFormat(Qt::PlainText);
    label->move(left, top);
    label->adjustSize();
    return label;
}

// Adds an underline, a pointing cursor and a hint to a plain label. It is resized again because
// the underlined font may measure differently, and the filter routes its clicks to eventFilter.
QLabel *TAboutBox::makeLink(int left, int top, const QString &text, const QString &hint)
{
    QLabel *label = makeLabel(left, top, text);
    QFont f = label->font();
    f.setUnderline(true);
    label->setFont(f);
    // The link colour of the look drawn now: the platform's in the plain
    // look, the skin's (readable on its background) in a skin.
    label->setForegroundRole(QPalette::Link);
    label->setCursor(Qt::PointingHandCursor);
    label->setToolTip(hint);
    label->adjustSize();
    label->installEventFilter(this);
    return label;
}

void TAboutBox::FormCreate()
{
    // Without version information the design texts stay.
    if (m_source.fileVersion.isEmpty())
        return;
    // Any non-zero language value picks English.
    const int lang = m_source.lang == 0 ? 0 : 1;
    ProductName->setText(UiText(0, lang)); // "VELOR-3.9/4.1"
    const bool russian = lang == 0;
    setWindowTitle(russian ? QString::fromUtf16(u"О программе...") : QStringLiteral("About..."));
    LabelFax->setText(russian ? QString::fromUtf16(u"тел./факс.:") : QStringLiteral("Phone/Fax:"));
    const QString multi = russian ? QString::fromUtf16(u"(многоканальный)") : QStringLiteral("(multi-line)");
    LabelMulti->setText(multi);
    LabelMulti2->setText(multi);
    LabelSite->setText(russian ? QString::fromUtf16(u"Сайт:") : QStringLiteral("Site:"));
    LabelInfo->setText(russian ? QString::fromUtf16(u"Общие вопросы:") : QStringLiteral("General questions:"));
    LabelTech->setText(russian ? QString::fromUtf16(u"Техподдержка:") : QStringLiteral("Technical Support:"));
    LabelService->setText(russian ? QString::fromUtf16(u"Сервис:") : QStringLiteral("Service:"));

    QString dateText;
    if (AboutDateText(m_source.buildDate, lang, dateText)) {
        Version->setText(UiText(54, lang) + QLatin1Char(' ') + m_source.fileVersion + dateText); // "Version"
        txtCopyright->setText(fromU16(russian ? aboutdata::CopyrightRussian : aboutdata::CopyrightEnglish));
    }
}

// The form's arrangement at its design positions, moved apart where the
// texts of this language and font need more room: every label keeps its
// place relative to the others (icon, then product and version beside it;
// copyright; the telephone row; the four heading/link rows in order) and
// the panel and the box grow to hold them. Never smaller than the design.
void TAboutBox::Arrange()
{
    // The list holds all of the panel's labels, including the icon and Comments. It is used first
    // to resize them and later to find how far the panel must reach.
    const QList<QLabel *> labels = Panel1->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
    for (QLabel *label : labels) {
        if (label != ProgramIcon && label != Comments)
            label->adjustSize();
    }
    constexpr int gap = 8; // between a heading and what it heads
    // QRect's bottom() and right() are inclusive, so both helpers add 1 to get the first free
    // pixel, then add the spacing.
    const auto below = [](const QWidget *w, int space) { return w->geometry().bottom() + 1 + space; };
    const auto rightOf = [](const QWidget *w, int space) { return w->geometry().right() + 1 + space; };

    ProgramIcon->setGeometry(8, 16, 74, 45);
    ProductName->move(96, 16);
    // Version sits at least 4 pixels under the product name, but never above its design row 40.
    Version->move(96, std::max(40, below(ProductName, 4)));
    txtCopyright->move(8, std::max({64, below(ProgramIcon, 3), below(Version, 4)}));

    // The two numbers one under the other, each mark beside its number.
    const int phoneTop = std::max(88, below(txtCopyright, 8));
    LabelFax->move(8, phoneTop);
    const QFontMetrics metrics(Comments->font());
    const QStringList phones = Comments->text().split(QLatin1Char('\n'));
    int phoneWidth = 0;
    for (const QString &line : phones)
        phoneWidth = std::max(phoneWidth, metrics.horizontalAdvance(line) + 2);
    const int line = metrics.lineSpacing();
    const int phoneLeft = std::max(72, rightOf(LabelFax, gap));
    Comments->setGeometry(phoneLeft, phoneTop, std::max(96, phoneWidth),
                          std::max(26, line * static_cast<int>(phones.size()) + 2));
    const int markLeft = std::max(168, rightOf(Comments, gap));
    LabelMulti->move(markLeft, phoneTop);
    // The second mark goes one line below the first, beside the second number.
    LabelMulti2->move(markLeft, std::max(101, phoneTop + line));

    // Headings in one column, their links in the next, rows in order.
    const struct {
        QLabel *heading;
        QLabel *link;
        int designTop;
    } rows[] = {{LabelSite, LabelWWW, 130}, {LabelInfo, LabelEMail, 146},
                {LabelTech, LabelEMailTech, 162}, {LabelService, LabelEMailService, 177}};
    int linkLeft = 152;
    // The link column starts right of the widest heading plus the gap, and never left of its
    // design column 152.
    for (const auto &row : rows)
        linkLeft = std::max(linkLeft, rightOf(row.heading, gap));
    // Rows begin 16 pixels under the phone block. At design size Comments ends at 114 (88 + 26),
    // so top = 114 + 16 - 130 = 0 and the design rows hold. If it ended at 124, top would be 10
    // and every row would move down 10.
    int top = std::max(0, below(Comments, 0) + 16 - 130);
    int previousBottom = 0;
    for (const auto &row : rows) {
        // A row also starts below the taller of the previous heading and link, so large fonts
        // cannot make rows overlap.
        const int y = std::max({row.designTop + top, previousBottom + 1});
        row.heading->move(56, y);
        row.link->move(linkLeft, y);
        previousBottom = std::max(below(row.heading, 0), below(row.link, 0));
    }

    // The extent starts from the panel's design interior (289 by 202), so the panel never shrinks.
    // At design size the width is 289 + 8 = 297.
    int right = 297 - 8, bottom = 210 - 8;
    for (QLabel *label : labels) {
        right = std::max(right, label->geometry().right() + 1);
        bottom = std::max(bottom, label->geometry().bottom() + 1);
    }
    Panel1->setGeometry(8, 8, right + 8, bottom + 8);
    // The box width is the panel's right edge plus 9. With the panel at x 8 and 297 wide, that is
    // 304 + 1 + 9 = 314.
    const int width = std::max(ClientWidth, Panel1->geometry().right() + 1 + 9);
    const int height = std::max(ClientHeight, below(Panel1, 16) + 25 + 15);
    // The button keeps its design x of 124, shifted by half the growth so it stays centred. It
    // sits 16 pixels under the panel, and the height above leaves the 25-pixel button plus 15
    // below.
    OKButton->setGeometry(124 + (width - ClientWidth) / 2, below(Panel1, 16), 75, 25);
    setFixedSize(width, height);
}

void TAboutBox::CentreOn(const QWidget *window)
{
    // Without a window, the box stays wherever Qt places it.
    if (!window)
        return;
    // move() places the outer frame; before the box is first shown its
    // frame is its client area.
    const QRect owner = window->frameGeometry();
    const QSize frame = frameGeometry().size();
    move(owner.left() + (owner.width() - frame.width()) / 2, owner.top() + (owner.height() - frame.height()) / 2);
}

void TAboutBox::open(const QUrl &url)
{
    if (m_source.openUrl)
        m_source.openUrl(url);
}

void TAboutBox::LabelEMailClick(QLabel *sender)
{
    if (!sender)
        return;
    // The clicked label's text is the address, and the application title becomes the mail subject.
    open(AboutMailUrl(sender->text(), m_source.applicationTitle));
}

void TAboutBox::LabelWWWClick()
{
    // StrictMode parses the label text as written, with no tolerant fixing of stray characters.
    open(QUrl(LabelWWW->text(), QUrl::StrictMode));
}

bool TAboutBox::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *e = static_cast<QMouseEvent *>(event);
        auto *label = qobject_cast<QLabel *>(watched);
        // Only a left-button release inside the label counts, so pressing and then dragging off
        // cancels the click. A counted release is consumed.
        if (label && e->button() == Qt::LeftButton && label->rect().contains(e->position().toPoint())) {
            if (label == LabelWWW || label == ProgramIcon)
                LabelWWWClick();
            else if (label == LabelEMail || label == LabelEMailTech || label == LabelEMailService)
                LabelEMailClick(label);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ShowAboutBox(QWidget *owner)
{
    // The box lives on the stack; exec blocks until it closes, and owner is its parent.
    TAboutBox box(CurrentAboutBoxSource(owner), owner);
    box.CentreOn(owner ? owner->window() : nullptr);
    box.exec();
}
