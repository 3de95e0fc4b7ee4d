#pragma once
// The about box: product name, version with build date, the maker's
// copyright line and contact data. The box keeps its design arrangement and
// size, and grows where a language's texts in this platform's fonts need
// more room: every text whole. The web address, the e-mail addresses
// and the logo are links that open the browser or a new mail message.
//
// The version comes from QCoreApplication::applicationVersion(), which the
// program sets at start-up; without it the box shows its design texts
// ("Product Name", "Version", "Copyright", Russian headings), as for a
// program file without version information. The build date is the date this
// unit was compiled, in the compiler's "Mmm dd yyyy" form.

#include <QDialog>
#include <QString>
#include <QUrl>

#include <functional>

class QFrame;
class QLabel;
class QPushButton;

// The maker's data shown in the box.
namespace aboutdata {
extern const char16_t *const WebAddress;
extern const char16_t *const MailGeneral;
extern const char16_t *const MailSupport;
extern const char16_t *const MailService;
extern const char16_t *const Phones; // two numbers, one per line
extern const char16_t *const CopyrightRussian;
extern const char16_t *const CopyrightEnglish;
extern const char16_t *const WebHint;  // hint of the logo and the web link
extern const char16_t *const MailHint; // "Написать письмо"
} // namespace aboutdata

// What the box shows and how it opens its links.
struct AboutBoxSource {
    QString fileVersion;      // e.g. "2.3.0.65"; empty: no version information
    QString buildDate;        // e.g. "Aug  2 2022"
    int lang = 0;             // 0 Russian, else English
    QString applicationTitle; // the mail subject
    // Opens a URL in the desktop's browser or mail program; the result is
    // ignored. Default: QDesktopServices::openUrl.
    std::function<void(const QUrl &url)> openUrl;
};

// The source for the running program: applicationVersion(), this unit's
// build date, platform::LangIndex, the owner window's title, the desktop.
AboutBoxSource CurrentAboutBoxSource(const QWidget *owner);

// The build date "Mmm dd yyyy" ("Aug  2 2022") as the date text of the
// version line: Russian " от 2 августа 2022 г.", English ", Aug/2/2022".
// False when the text is not three words (month up to 3 characters, day up
// to 2, year up to 4) separated by blanks.
bool AboutDateText(const QString &buildDate, int lang, QString &dateText);

// The URL of a new mail message to address with the subject.
QUrl AboutMailUrl(const QString &address, const QString &subject);

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    // The design size; the box is never smaller.
    static constexpr int ClientWidth = 314;
    static constexpr int ClientHeight = 274;

    explicit TAboutBox(const AboutBoxSource &source, QWidget *parent = nullptr);

    // Centres the box on a window's frame.
    void CentreOn(const QWidget *window);

    // Link clicks: a new message to the clicked label's address; the web
    // page of LabelWWW (whichever of LabelWWW and ProgramIcon was clicked).
    void LabelEMailClick(QLabel *sender);
    void LabelWWWClick();

    QFrame *Panel1 = nullptr;
    QLabel *ProgramIcon = nullptr;
    QLabel *ProductName = nullptr;
    QLabel *Version = nullptr;
    QLabel *txtCopyright = nullptr;
    QLabel *LabelFax = nullptr;
    QLabel *Comments = nullptr;
    QLabel *LabelMulti = nullptr;
    QLabel *LabelMulti2 = nullptr;
    QLabel *LabelSite = nullptr;
    QLabel *LabelWWW = nullptr;
    QLabel *LabelInfo = nullptr;
    QLabel *LabelEMail = nullptr;
    QLabel *LabelTech = nullptr;
    QLabel *LabelEMailTech = nullptr;
    QLabel *LabelService = nullptr;
    QLabel *LabelEMailService = nullptr;
    QPushButton *OKButton = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void Arrange();
    QLabel *makeLabel(int left, int top, const QString &text);
    QLabel *makeLink(int left, int top, const QString &text, const QString &hint);
    void open(const QUrl &url);

    AboutBoxSource m_source;
};

// The maker's logo, 74 x 44 pixels, drawn with QPainter.
QPixmap AboutLogo();

// AAbout: the box for the main window, shown modally, then destroyed.
void ShowAboutBox(QWidget *owner);
