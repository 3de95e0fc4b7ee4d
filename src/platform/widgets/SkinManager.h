#pragma once
// The program's skin engine: ten built-in colour schemes ("skins") that are
// drawn in every window of the application at once, the plain desktop look,
// and an extended-border switch.
//
// The state is three values, as the main window stores them:
// - SkinName: the name of the current skin, e.g. "Acryl (internal)". Any
//   text may be set; a name that is not one of the built-in skins draws the
//   plain look.
// - Active: a skin is drawn; false means the plain desktop look (SkinName is
//   kept).
// - ExtendedBorders: windows drawn in a skin get a wide coloured band along
//   their edge.
// A change of any of them takes effect at once in every open window, and in
// every window opened later.
//
// How a skin is drawn: the application palette (QApplication::setPalette)
// takes the skin's colours, a small application style sheet gives the
// menu bar, status bar and tool tips the skin's frame colours, and the
// application style (the desktop's style, wrapped when the first skin is
// drawn) draws the frames of check boxes and radio buttons in the skin's
// indicator colour, which the desktop style would derive from the window
// colour and lose on a dark skin. The fragment
// sets colours only, never sizes, so no window's layout changes with the
// skin. The plain look, drawn from the moment the manager is made, is the
// palette and style sheet that the application had before, with a
// readable selection and hint (PlainPalette); the style draws as the
// desktop's own again. The manager going away gives the application its
// own palette back.
//
// Extended borders: on Linux the window manager draws the window frame and
// Qt cannot widen it, so the band is drawn inside each top-level window
// instead: a mouse-transparent overlay lies over the whole window and paints
// a band of ExtendedBorderWidth pixels in the skin's frame colour (with a
// light inner line) along its edges, over the outermost pixels of the
// content. Nothing moves or resizes. The band is drawn only while a skin is
// drawn; in the plain look the switch still changes but shows nothing.
// Pop-up menus, tool tips and other transient windows get no band.
//
// GUI thread only.

#include <QColor>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <vector>

class QStyle;
class QWidget;

namespace platform {

// Of two text colours, the one that reads better on the background.
QColor ReadableTextOn(const QColor &background, const QColor &a, const QColor &b);

// One built-in skin.
struct SkinScheme {
    const char *name;      // e.g. "Acryl (internal)"
    QColor window;         // window and dialog background
    QColor windowText;     // labels
    QColor base;           // grids, edits, lists
    QColor alternateBase;  // alternate rows
    QColor text;           // text on base
    QColor button;         // button face
    QColor buttonText;     // button captions
    QColor highlight;      // selection
    QColor highlightedText;
    QColor frame;          // menu bar, status bar, extended border
    QColor frameText;      // text on the frame colour
    QColor link;           // hyperlinks
    QColor indicator;      // frames of check boxes and radio buttons
};

// The built-in skins in menu order: "Acryl (internal)", "Aluminium
// (internal)", "Blue Shadows (internal)", "Lucky (internal)", "Notes Plastic
// (internal)", "Opus (internal)", "Snow Leopard (internal)", "Topaz
// (internal)", "Vienna Ext (internal)", "WEB2 (internal)".
const std::vector<SkinScheme> &BuiltInSkins();
const QStringList &BuiltInSkinNames();

// The skin of that exact, case-sensitive name; nullptr when there is none.
const SkinScheme *FindSkin(const QString &name);

// What a skin draws: its palette and its style sheet fragment.
QPalette SkinPalette(const SkinScheme &skin);
QString SkinStyleSheet(const SkinScheme &skin);

// What the plain look draws: the desktop's palette, with a highlight
// under which its highlighted text reads (the desktop's own highlight when
// it does, else the same colour darkened or lightened as far as it takes:
// the default light blue of Qt's own style becomes a darker blue) and the
// hint colour of HintColour.
QPalette PlainPalette(const QPalette &desktop);

// The colour of a hint (the grey text an empty edit shows) for text of
// that colour on that background: between the two, as far towards the
// background as it stays legible (5:1), so dimmer than typed text.
QColor HintColour(const QColor &text, const QColor &base);

// The contrast ratio of two colours (WCAG 2): 1 to 21.
double ContrastRatio(const QColor &a, const QColor &b);
// The colour t (0 .. 1) of the way from one colour to the other.
QColor MixColours(const QColor &from, const QColor &to, double t);

class SkinManager : public QObject {
    Q_OBJECT
public:
    // Width in pixels of the extended border's band.
    static constexpr int ExtendedBorderWidth = 4;
    // Object name of the overlay that draws the band in a window.
    static constexpr const char *BorderOverlayName = "SkinBorderOverlay";

    // Starts with SkinName "Opus (internal)", Active false, ExtendedBorders
    // true: the plain look is drawn until a skin is activated. With
    // applyToApplication false the manager keeps its state only and never
    // touches the application (for tests of the state alone).
    explicit SkinManager(bool applyToApplication = true, QObject *parent = nullptr);
    ~SkinManager() override;

    QString SkinName() const { return m_skinName; }
    void SetSkinName(const QString &name);
    bool Active() const { return m_active; }
    void SetActive(bool active);
    bool ExtendedBorders() const { return m_extendedBorders; }
    void SetExtendedBorders(bool on);

    // The skin drawn now: the current skin while Active and SkinName names a
    // built-in skin, else nullptr (the plain look).
    const SkinScheme *DrawnSkin() const;
    // The extended border is drawn now.
    bool BorderDrawn() const { return DrawnSkin() != nullptr && m_extendedBorders; }

signals:
    // The drawn look changed (skin, plain look or border).
    void lookChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void update();
    void takePlainLook();
    void applyLook(const SkinScheme *skin);
    void applyBorders(bool on);
    void addOverlay(QWidget *window);

    QString m_skinName = QStringLiteral("Opus (internal)");
    bool m_active = false;
    bool m_extendedBorders = true;
    const bool m_applyToApplication;

    // What is applied to the application now.
    const SkinScheme *m_appliedSkin = nullptr;
    bool m_appliedBorders = false;
    // The application's own look, taken before the first skin was drawn.
    bool m_havePlain = false;
    QPalette m_plainPalette;
    QString m_plainStyleSheet;
    std::vector<QPointer<QWidget>> m_overlays;
    // The application style that draws the skin's indicator frames, set when
    // the first skin is drawn; in the plain look it draws as its base style.
    QPointer<QStyle> m_style;
};

} // namespace platform
