#pragma once
// The main window's status bar: four panels of text, a flat button over
// panel 0 (shows and hides the status history), a progress bar over the
// link panel (panel 1), the link lamp and the USB picture. Panel texts are
// always drawn as plain text.

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;
class QToolButton;

namespace platform {

class LampShape;

class StatusBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int PanelCount = 4;
    static constexpr int BarHeight = 20;
    static constexpr int DesignPanelWidths[PanelCount] = {100, 135, 50, 50};

    // Link lamp colours.
    static QColor lampOff();        // the button face of the current palette
    static QColor lampGreen() { return QColor(0, 255, 0); }
    static QColor lampGray() { return QColor(128, 128, 128); }
    static QColor lampRed() { return QColor(255, 0, 0); }
    static QColor lampBlack() { return QColor(0, 0, 0); }

    explicit StatusBar(QWidget *parent = nullptr);

    QString panelText(int panel) const;
    void setPanelText(int panel, const QString &text);
    int panelWidth(int panel) const;
    void setPanelWidth(int panel, int width);

    // Panel under x for the double-click handlers: 0, 1, or -1 for the rest.
    int panelAt(int x) const;

    // Places the controls that lie over the panels.
    void placeControls(int statusButtonWidth, int progressBarLeft, int lampPanelLeft,
                       int usbImageLeft);

    QToolButton *statusButton() const { return m_sbStatus; }      // sbStatus
    QProgressBar *progressBar() const { return m_progressBar; }   // ProgressBar1
    QWidget *lampPanel() const { return m_lampPanel; }            // PanelShapeLink
    QLabel *usbImage() const { return m_imageUsb; }               // ImageUSB

    QColor lampColor() const;
    void setLampColor(const QColor &colour);

    // Progress of a transfer in the link panel: the panel's text is cleared
    // and the bar covers the panel less 4 pixels.
    void startProgress(int maximum);
    void setProgressPosition(int position);
    void hideProgress();

    void setUsbVisible(bool visible);

    // The USB picture, 24 x 12.
    static QPixmap usbPicture();

signals:
    void statusButtonClicked();
    // Every mouse press on the bar itself (not on its controls).
    void mouseDown(Qt::MouseButton button, int x, int y);
    // A double click, or a press of the right button, on a panel.
    void panelDoubleClicked(int panel);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QString m_texts[PanelCount];
    int m_widths[PanelCount] = {100, 135, 50, 50};
    int m_mouseDownX = 0;
    QToolButton *m_sbStatus = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QWidget *m_lampPanel = nullptr;
    LampShape *m_lamp = nullptr;
    QLabel *m_imageUsb = nullptr;
};

} // namespace platform
