#include "platform/widgets/SkinManager.h"

#include <QApplication>
#include <QChildEvent>
#include <QEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Relative luminance (sRGB, as readability measures take it).
double luminance(const QColor &c)
{
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    const QColor rgb = c.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

QColor rgb(unsigned value)
{
    return QColor::fromRgb((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

SkinScheme scheme(const char *name, unsigned window, unsigned windowText, unsigned base, unsigned alternateBase,
                  unsigned text, unsigned button, unsigned buttonText, unsigned highlight, unsigned highlightedText,
                  unsigned frame, unsigned frameText, unsigned link, unsigned indicator)
{
    return SkinScheme{name,        rgb(window),          rgb(windowText), rgb(base),
                      rgb(alternateBase), rgb(text),     rgb(button),     rgb(buttonText),
                      rgb(highlight),     rgb(highlightedText), rgb(frame), rgb(frameText), rgb(link),
                      rgb(indicator)};
}

// The application's style with the frames of check boxes and radio buttons
// drawn in the skin's indicator colour: the base style derives them from the
// window colour, darker still, which vanishes on a dark skin. Without a
// colour (the plain look) everything is the base style's own.
class SkinStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void setIndicator(const QColor &colour) { m_indicator = colour; }

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if (!m_indicator.isValid() ||
            (element != PE_IndicatorCheckBox && element != PE_IndicatorRadioButton))
            return;
        const QRect r = option->rect;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(m_indicator, 1));
        if (element == PE_IndicatorCheckBox) {
            painter->translate(0.5, 0.5);
            painter->drawRect(r.adjusted(0, 0, -1, -1));
        } else {
            // The base style's circle: centred a pixel down and right.
            const qreal radius = (r.width() + (r.width() + 1) % 2) / 2.0 - 1;
            painter->drawEllipse(QPointF(r.center() + QPoint(1, 1)), radius, radius);
        }
        painter->restore();
    }

private:
    QColor m_indicator;
};

// The band of the extended border, drawn over the edge of a top-level
// window. It takes no mouse events and paints nothing inside the band.
class BorderOverlay : public QWidget {
public:
    explicit BorderOverlay(QWidget *window) : QWidget(window)
    {
        setObjectName(QString::fromLatin1(SkinManager::BorderOverlayName));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(window->rect());
    }

    void setColours(const QColor &frame)
    {
        m_frame = frame;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const int w = SkinManager::ExtendedBorderWidth;
        const QRect r = rect();
        if (r.width() <= 2 * w || r.height() <= 2 * w) {
            p.fillRect(r, m_frame);
            return;
        }
        p.fillRect(QRect(0, 0, r.width(), w), m_frame);
        p.fillRect(QRect(0, r.height() - w, r.width(), w), m_frame);
        p.fillRect(QRect(0, w, w, r.height() - 2 * w), m_frame);
        p.fillRect(QRect(r.width() - w, w, w, r.height() - 2 * w), m_frame);
        // A light line inside the band and a dark one outside give it depth.
        p.setPen(m_frame.lighter(150));
        p.drawRect(QRect(w - 1, w - 1, r.width() - 2 * w + 1, r.height() - 2 * w + 1));
        p.setPen(m_frame.darker(160));
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }

private:
    QColor m_frame;
};

// Of the two text colours, the one that reads better on the background.
QColor betterOn(const QColor &background, const QColor &a, const QColor &b)
{
    return ContrastRatio(a, background) >= ContrastRatio(b, background) ? a : b;
}

// Selected text against its highlight: a margin over 4.5:1 for the edges
// of smoothed letters, as the skins keep.
constexpr double SelectionContrast = 5.2;
// A hint (the grey text of an empty edit) against the edit: legible, with
// a margin over 4.5:1, and no more, so that it stays plainly dimmer than
// typed text.
constexpr double HintContrast = 5.0;

// The largest step (0 .. 1) from `from` towards `to` whose colour still
// stands out from `against` by `least`.
double stepKeeping(const QColor &from, const QColor &to, const QColor &against, double least)
{
    if (ContrastRatio(from, against) < least)
        return 0.0;
    double lo = 0.0;
    double hi = 1.0;
    for (int i = 0; i < 24; ++i) {
        const double mid = (lo + hi) / 2;
        (ContrastRatio(MixColours(from, to, mid), against) >= least ? lo : hi) = mid;
    }
    return lo;
}

// A highlight under which its text reads: the highlight itself when it
// does, else the same colour darkened (under light text) or lightened
// (under dark text) just as far as it takes.
QColor readableHighlight(const QColor &highlight, const QColor &text)
{
    if (ContrastRatio(highlight, text) >= SelectionContrast)
        return highlight;
    const QColor away = luminance(text) > 0.18 ? QColor(Qt::black) : QColor(Qt::white);
    // From the far end back towards the highlight, as long as the text reads.
    return MixColours(away, highlight, stepKeeping(away, highlight, text, SelectionContrast));
}

bool takesBorder(const QWidget *w)
{
    if (!w->isWindow())
        return false;
    const Qt::WindowType type = w->windowType();
    // The status history is a tool window of the main window.
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Tool;
}

BorderOverlay *overlayOf(QWidget *window)
{
    return window->findChild<BorderOverlay *>(QString::fromLatin1(SkinManager::BorderOverlayName),
                                              Qt::FindDirectChildrenOnly);
}

} // namespace

double ContrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor MixColours(const QColor &from, const QColor &to, double t)
{
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    const auto channel = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()), channel(a.blue(), b.blue()));
}

QColor HintColour(const QColor &text, const QColor &base)
{
    return MixColours(text, base, stepKeeping(text, base, base, HintContrast));
}

QPalette PlainPalette(const QPalette &desktop)
{
    QPalette p = desktop;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Highlight,
                   readableHighlight(p.color(group, QPalette::Highlight), p.color(group, QPalette::HighlightedText)));
        p.setColor(group, QPalette::PlaceholderText,
                   HintColour(p.color(group, QPalette::Text), p.color(group, QPalette::Base)));
    }
    return p;
}

QColor ReadableTextOn(const QColor &background, const QColor &a, const QColor &b)
{
    return betterOn(background, a, b);
}

const std::vector<SkinScheme> &BuiltInSkins()
{
    // Colours of our own, each loosely after the skin's name.
    // Links and the frames of check boxes and radio buttons keep a contrast
    // of at least 4.5:1 against the window and the grids, and selected text
    // at least 5.2:1 against its highlight (a margin over 4.5:1 for the
    // edges of smoothed letters): light skins darken their highlight and
    // keep white text; Notes Plastic, Opus and WEB2 keep their bright
    // highlight and write dark text on it.
    //                    window    wText     base      altBase   text      button    bText     highl.    hText     frame     fText     link      indicator
    static const std::vector<SkinScheme> skins = {
        scheme("Acryl (internal)", 0xE9EEF4, 0x1E2A38, 0xFFFFFF, 0xF1F5FA, 0x1E2A38, 0xDCE5F0, 0x1E2A38, 0x3E699C,
               0xFFFFFF, 0x8FB0D6, 0x0F1E30, 0x1F5FB0, 0x4E6580),
        scheme("Aluminium (internal)", 0xD5D8DB, 0x202326, 0xF4F5F6, 0xE6E8EA, 0x202326, 0xC6CACE, 0x202326,
               0x5F6B77, 0xFFFFFF, 0x9BA2A9, 0x15181B, 0x2B5C8A, 0x4F5760),
        scheme("Blue Shadows (internal)", 0x2C3B57, 0xE6ECF5, 0x1F2A40, 0x26344E, 0xE6ECF5, 0x36496C, 0xE6ECF5,
               0x2B66BA, 0xFFFFFF, 0x18243A, 0xC9D6EA, 0x8EC1FF, 0xA9BCD9),
        scheme("Lucky (internal)", 0xE5F2DC, 0x1D3318, 0xFBFFF8, 0xEEF7E8, 0x1D3318, 0xCDE7BE, 0x1D3318, 0x33742F,
               0xFFFFFF, 0x7CBF6A, 0x0F2A0C, 0x2A7024, 0x4A6E40),
        scheme("Notes Plastic (internal)", 0xF6F0D8, 0x3A3320, 0xFFFDF2, 0xF8F2DD, 0x3A3320, 0xEBDDAD, 0x3A3320,
               0xC08A1E, 0x241C08, 0xD9BF6A, 0x2E2610, 0x8A5A00, 0x7A6A3A),
        scheme("Opus (internal)", 0x3B3B3D, 0xEEEEEE, 0x2A2A2C, 0x333335, 0xEEEEEE, 0x4B4B4E, 0xEEEEEE, 0xE07B24,
               0x141414, 0x232325, 0xF0A060, 0xFFA54F, 0xB0B0B4),
        scheme("Snow Leopard (internal)", 0xEDEDED, 0x222222, 0xFFFFFF, 0xF3F6FA, 0x222222, 0xF7F7F7, 0x222222,
               0x2763C4, 0xFFFFFF, 0xBFBFBF, 0x1A1A1A, 0x2A62C9, 0x5E5E5E),
        scheme("Topaz (internal)", 0xF0E4D0, 0x3B2A14, 0xFFFAF1, 0xF6ECDC, 0x3B2A14, 0xE1CBA4, 0x3B2A14, 0x8E5C25,
               0xFFFFFF, 0xC79A5A, 0x2A1A06, 0x8A4B10, 0x7A5A30),
        scheme("Vienna Ext (internal)", 0xDFE9F5, 0x1A2B40, 0xFFFFFF, 0xEEF4FB, 0x1A2B40, 0xEAF2FC, 0x1A2B40,
               0x0065C9, 0xFFFFFF, 0x7FAEDC, 0x0B1C30, 0x005EBD, 0x4D6A8C),
        scheme("WEB2 (internal)", 0xF7F7F7, 0x333333, 0xFFFFFF, 0xF0F7FF, 0x333333, 0xFFFFFF, 0x333333, 0x66A3E0,
               0x1C1C1C, 0x9FD04A, 0x1C3300, 0xB84A00, 0x6B6B6B),
    };
    return skins;
}

const QStringList &BuiltInSkinNames()
{
    static const QStringList names = [] {
        QStringList list;
        for (const SkinScheme &s : BuiltInSkins())
            list << QString::fromLatin1(s.name);
        return list;
    }();
    return names;
}

const SkinScheme *FindSkin(const QString &name)
{
    for (const SkinScheme &s : BuiltInSkins()) {
        if (name == QLatin1String(s.name))
            return &s;
    }
    return nullptr;
}

QPalette SkinPalette(const SkinScheme &skin)
{
    QPalette p(skin.button, skin.window);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, skin.window);
        p.setColor(group, QPalette::WindowText, skin.windowText);
        p.setColor(group, QPalette::Base, skin.base);
        p.setColor(group, QPalette::AlternateBase, skin.alternateBase);
        p.setColor(group, QPalette::Text, skin.text);
        p.setColor(group, QPalette::Button, skin.button);
        p.setColor(group, QPalette::ButtonText, skin.buttonText);
        p.setColor(group, QPalette::Highlight, skin.highlight);
        p.setColor(group, QPalette::HighlightedText, skin.highlightedText);
        p.setColor(group, QPalette::ToolTipBase, skin.base);
        p.setColor(group, QPalette::ToolTipText, skin.text);
        p.setColor(group, QPalette::PlaceholderText, HintColour(skin.text, skin.base));
        p.setColor(group, QPalette::Link, skin.link);
        p.setColor(group, QPalette::LinkVisited, skin.link.darker(130));
        p.setColor(group, QPalette::BrightText, QColor(Qt::white));
    }
    // Disabled controls: the text half-way towards the background.
    const auto blend = [](const QColor &a, const QColor &b) {
        return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
    };
    p.setColor(QPalette::Disabled, QPalette::Window, skin.window);
    p.setColor(QPalette::Disabled, QPalette::Base, skin.window);
    p.setColor(QPalette::Disabled, QPalette::Button, skin.button);
    p.setColor(QPalette::Disabled, QPalette::WindowText, blend(skin.windowText, skin.window));
    p.setColor(QPalette::Disabled, QPalette::Text, blend(skin.text, skin.base));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, blend(skin.buttonText, skin.button));
    p.setColor(QPalette::Disabled, QPalette::Highlight, blend(skin.highlight, skin.window));
    // The disabled highlight is paler or darker than the skin's own: its
    // text is the one of the skin's selected text and white that reads
    // better on it.
    p.setColor(QPalette::Disabled, QPalette::HighlightedText,
               betterOn(blend(skin.highlight, skin.window), skin.highlightedText, QColor(Qt::white)));
    return p;
}

QString SkinStyleSheet(const SkinScheme &skin)
{
    // Colours only: no padding, margin or size, so layouts stay as they are.
    const QString frame = skin.frame.name();
    const QString frameText = skin.frameText.name();
    return QStringLiteral("QMenuBar { background-color: %1; color: %2; }\n"
                          "QMenuBar::item:selected { background-color: %3; color: %4; }\n"
                          "QToolTip { background-color: %5; color: %6; border: 1px solid %1; }\n")
        .arg(frame, frameText, skin.highlight.name(), skin.highlightedText.name(), skin.base.name(),
             skin.text.name());
}

SkinManager::SkinManager(bool applyToApplication, QObject *parent)
    : QObject(parent), m_applyToApplication(applyToApplication)
{
    // The plain look from the start: the desktop's colours with a readable
    // selection and hint.
    if (m_applyToApplication && qApp) {
        takePlainLook();
        QApplication::setPalette(PlainPalette(m_plainPalette));
    }
}

SkinManager::~SkinManager()
{
    // The application gets its own look back.
    if (m_applyToApplication && qApp) {
        applyBorders(false);
        applyLook(nullptr);
        QApplication::setPalette(m_plainPalette);
    }
}

void SkinManager::takePlainLook()
{
    if (m_havePlain)
        return;
    m_plainPalette = QApplication::palette();
    m_plainStyleSheet = qApp->styleSheet();
    m_havePlain = true;
}

void SkinManager::SetSkinName(const QString &name)
{
    m_skinName = name;
    update();
}

void SkinManager::SetActive(bool active)
{
    m_active = active;
    update();
}

void SkinManager::SetExtendedBorders(bool on)
{
    m_extendedBorders = on;
    update();
}

const SkinScheme *SkinManager::DrawnSkin() const
{
    return m_active ? FindSkin(m_skinName) : nullptr;
}

void SkinManager::update()
{
    if (!m_applyToApplication || !qApp)
        return;
    const SkinScheme *skin = DrawnSkin();
    const bool borders = BorderDrawn();
    if (skin == m_appliedSkin && borders == m_appliedBorders)
        return;
    if (skin != m_appliedSkin)
        applyLook(skin);
    applyBorders(borders);
    emit lookChanged();
}

void SkinManager::applyLook(const SkinScheme *skin)
{
    if (skin == m_appliedSkin)
        return;
    takePlainLook();
    if (skin && !m_style) {
        // The same style as before, with the indicator frames of the skin.
        QStyle *base = QStyleFactory::create(QApplication::style()->name());
        if (!base)
            base = QStyleFactory::create(QStringLiteral("Fusion"));
        auto *style = new SkinStyle(base);
        m_style = style;
        QApplication::setStyle(style);
    }
    if (auto *style = static_cast<SkinStyle *>(m_style.data()))
        style->setIndicator(skin ? skin->indicator : QColor());
    if (skin) {
        QApplication::setPalette(SkinPalette(*skin));
        qApp->setStyleSheet(m_plainStyleSheet + QLatin1Char('\n') + SkinStyleSheet(*skin));
    } else {
        QApplication::setPalette(PlainPalette(m_plainPalette));
        qApp->setStyleSheet(m_plainStyleSheet);
    }
    m_appliedSkin = skin;
    // The band takes the new skin's colour.
    for (const QPointer<QWidget> &o : m_overlays) {
        if (o && skin)
            static_cast<BorderOverlay *>(o.data())->setColours(skin->frame);
    }
}

void SkinManager::applyBorders(bool on)
{
    if (on && !m_appliedBorders) {
        qApp->installEventFilter(this);
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (takesBorder(w))
                addOverlay(w);
        }
    } else if (!on && m_appliedBorders) {
        qApp->removeEventFilter(this);
        for (const QPointer<QWidget> &o : m_overlays)
            delete o.data();
        m_overlays.clear();
    }
    m_appliedBorders = on;
}

void SkinManager::addOverlay(QWidget *window)
{
    if (!m_appliedSkin || overlayOf(window))
        return;
    auto *overlay = new BorderOverlay(window);
    overlay->setColours(m_appliedSkin->frame);
    overlay->raise();
    overlay->show();
    m_overlays.erase(std::remove_if(m_overlays.begin(), m_overlays.end(),
                                    [](const QPointer<QWidget> &o) { return o.isNull(); }),
                     m_overlays.end());
    m_overlays.emplace_back(overlay);
}

bool SkinManager::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::Resize && type != QEvent::ChildAdded)
        return false;
    if (!watched->isWidgetType())
        return false;
    auto *w = static_cast<QWidget *>(watched);
    if (!takesBorder(w))
        return false;
    switch (type) {
    case QEvent::Show:
        addOverlay(w);
        break;
    case QEvent::Resize:
        if (BorderOverlay *o = overlayOf(w))
            o->setGeometry(w->rect());
        break;
    case QEvent::ChildAdded:
        // A new control is stacked above the band; the band goes back on top.
        if (static_cast<QChildEvent *>(event)->child()->objectName() != QLatin1String(BorderOverlayName)) {
            if (BorderOverlay *o = overlayOf(w))
                o->raise();
        }
        break;
    default:
        break;
    }
    return false;
}

} // namespace platform
