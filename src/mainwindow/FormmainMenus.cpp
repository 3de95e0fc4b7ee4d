// The main window's actions, its main menu and pop-up menus, and the
// bindings of menu items, tool buttons and radio buttons to the actions.
// Captions and hints of the current language are set by ApplyMenuTexts
// (FormmainLanguage.cpp).

#include "mainwindow/Formmain.h"

#include "mainwindow/Images.h"
#include "mainwindow/Settings.h"
#include "platform/widgets/StringGridView.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QSignalBlocker>

using namespace mainimages;

namespace {

// Creates an action owned by the form; the default image of -1 means "no image", so SetImageIndex
// is called only for an index of zero or more. Checkable actions are made here without an image.
QAction *makeAction(QObject *owner, const char *name, bool checkable, int image = -1)
{
    auto *action = new QAction(owner);
    action->setObjectName(QLatin1String(name));
    action->setCheckable(checkable);
    if (image >= 0)
        SetImageIndex(action, image);
    return action;
}

// Gives the menu and its menu action the same object name.
QMenu *makeMenu(QWidget *parent, const char *name)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QLatin1String(name));
    menu->menuAction()->setObjectName(QLatin1String(name));
    return menu;
}

// Menu items shown as one radio group. The group only draws them as radio
// items and keeps one checked; their states follow their actions.
void radioGroup(QObject *owner, std::initializer_list<QAction *> items)
{
    // The group is a child of the given owner (the menu here), so it is deleted with that menu. It
    // holds the menu items that AddMenuItem returns, not the actions themselves.
    auto *group = new QActionGroup(owner);
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    for (QAction *item : items)
        group->addAction(item);
}

} // namespace

// Must run before CreateMenus, CreatePopupMenus and CreateToolBar, because those dereference these
// action pointers (AddMenuItem reads their text and state at once; the tool buttons take them as
// default actions). Each handler receives its own action as the sender.
void TForm1::CreateActions()
{
    // File
    AOpen = makeAction(this, "AOpen", false, Open);
    connect(AOpen, &QAction::triggered, this, [this] { AOpenExecute(AOpen); });
    ASave = makeAction(this, "ASave", false, Save);
    connect(ASave, &QAction::triggered, this, [this] { ASaveExecute(ASave); });
    // Only its menu item shows it, with a caption of its own.
    ASaveAs = makeAction(this, "ASaveAs", false, SaveAs);
    // This caption survives because the item for this action is added with ownCaption set, so the
    // item's follow step never copies the action's text over it.
    ASaveAs->setText(QStringLiteral("Save as..."));
    connect(ASaveAs, &QAction::triggered, this, [this] { ASaveAsExecute(ASaveAs); });
    APrint = makeAction(this, "APrint", false, Print);
    connect(APrint, &QAction::triggered, this, [this] { APrintExecute(APrint); });
    AExit = makeAction(this, "AExit", false, Exit);
    connect(AExit, &QAction::triggered, this, [this] { AExitExecute(AExit); });

    // Edit and the pop-up menus
    ACopyTable1 = makeAction(this, "ACopyTable1", false, CopyTable);
    connect(ACopyTable1, &QAction::triggered, this, [this] { ACopyTable1Execute(ACopyTable1); });
    ACopyBlockTable1 = makeAction(this, "ACopyBlockTable1", false, CopyTable);
    connect(ACopyBlockTable1, &QAction::triggered, this, [this] { ACopyBlockTable1Execute(ACopyBlockTable1); });
    ACopyTable2 = makeAction(this, "ACopyTable2", false, CopyTable);
    connect(ACopyTable2, &QAction::triggered, this, [this] { ACopyTable2Execute(ACopyTable2); });
    ACopyTable3 = makeAction(this, "ACopyTable3", false, CopyTable);
    connect(ACopyTable3, &QAction::triggered, this, [this] { ACopyTable3Execute(ACopyTable3); });
    ACopyGraph = makeAction(this, "ACopyGraph", false, CopyChart);
    connect(ACopyGraph, &QAction::triggered, this, [this] { ACopyGraphExecute(ACopyGraph); });
    ACopyGraphData = makeAction(this, "ACopyGraphData", false, CopyChart);
    connect(ACopyGraphData, &QAction::triggered, this, [this] { ACopyGraphDataExecute(ACopyGraphData); });
    ADeleteResults = makeAction(this, "ADeleteResults", false, Delete);
    connect(ADeleteResults, &QAction::triggered, this, [this] { ADeleteResultsExecute(ADeleteResults); });
    AStringGrid1Averaging = makeAction(this, "AStringGrid1Averaging", false, Averaging);
    connect(AStringGrid1Averaging, &QAction::triggered, this,
            [this] { AStringGrid1AveragingExecute(AStringGrid1Averaging); });
    AStringGrid2Averaging = makeAction(this, "AStringGrid2Averaging", false, Averaging);
    connect(AStringGrid2Averaging, &QAction::triggered, this,
            [this] { AStringGrid2AveragingExecute(AStringGrid2Averaging); });

    // Instrument
    AGaugeRead = makeAction(this, "AGaugeRead", false, ReadDevice);
    connect(AGaugeRead, &QAction::triggered, this, [this] { AGaugeReadExecute(AGaugeRead); });
    AMaterialEdit = makeAction(this, "AMaterialEdit", false, Materials);
    connect(AMaterialEdit, &QAction::triggered, this, [this] { AMaterialEditExecute(AMaterialEdit); });
    AObjectEdit = makeAction(this, "AObjectEdit", false, Objects);
    connect(AObjectEdit, &QAction::triggered, this, [this] { AObjectEditExecute(AObjectEdit); });
    AScreenshot = makeAction(this, "AScreenshot", false, Screenshot);
    connect(AScreenshot, &QAction::triggered, this, [this] { AScreenshotExecute(AScreenshot); });
    AClockSynchro = makeAction(this, "AClockSynchro", false, ClockSet);
    connect(AClockSynchro, &QAction::triggered, this, [this] { AClockSynchroExecute(AClockSynchro); });

    // Parameters: the options. A checkable action toggles itself before its
    // handler runs; the handlers set every check state explicitly.
    ARejection10 = makeAction(this, "ARejection10", true);
    connect(ARejection10, &QAction::triggered, this, [this] { ARejection10Execute(ARejection10); });
    ARejection20 = makeAction(this, "ARejection20", true);
    connect(ARejection20, &QAction::triggered, this, [this] { ARejection20Execute(ARejection20); });
    AMPa = makeAction(this, "AMPa", true);
    connect(AMPa, &QAction::triggered, this, [this] { AMPaExecute(AMPa); });
    Akgm = makeAction(this, "Akgm", true);
    connect(Akgm, &QAction::triggered, this, [this] { AkgmExecute(Akgm); });
    AUnitGrR = makeAction(this, "AUnitGrR", true);
    connect(AUnitGrR, &QAction::triggered, this, [this] { AUnitGrRExecute(AUnitGrR); });
    AUnitGrU = makeAction(this, "AUnitGrU", true);
    connect(AUnitGrU, &QAction::triggered, this, [this] { AUnitGrUExecute(AUnitGrU); });
    AUnitGrADC = makeAction(this, "AUnitGrADC", true);
    connect(AUnitGrADC, &QAction::triggered, this, [this] { AUnitGrADCExecute(AUnitGrADC); });
    AClockSynchroAuto = makeAction(this, "AClockSynchroAuto", false, On);
    connect(AClockSynchroAuto, &QAction::triggered, this, [this] { AClockSynchroAutoExecute(AClockSynchroAuto); });

    // The language names stay as they are in both languages.
    ALangRus = makeAction(this, "ALangRus", false, FlagRussian);
    // This text is fixed here. The flag images come from the image indexes passed to makeAction.
    ALangRus->setText(QStringLiteral("Русский"));
    connect(ALangRus, &QAction::triggered, this, [this] { ALangRusExecute(ALangRus); });
    ALangEng = makeAction(this, "ALangEng", false, FlagEnglish);
    ALangEng->setText(QStringLiteral("English"));
    connect(ALangEng, &QAction::triggered, this, [this] { ALangEngExecute(ALangEng); });

    // Help
    AChmHelp = makeAction(this, "AChmHelp", false, Help);
    connect(AChmHelp, &QAction::triggered, this, [this] { AChmHelpExecute(AChmHelp); });
    AAbout = makeAction(this, "AAbout", false, About);
    connect(AAbout, &QAction::triggered, this, [this] { AAboutExecute(AAbout); });
}

// menuBar() creates the window's menu bar on first use and returns it. Each menu is made before
// its items so that AddMenuItem has a parent for them.
void TForm1::CreateMenus()
{
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));

    itmFile = makeMenu(this, "itmFile");
    MainMenu1->addMenu(itmFile);
    AddMenuItem(itmFile, AOpen, "itmOpen");
    AddMenuItem(itmFile, ASave, "itmSave");
    itmSaveAs = AddMenuItem(itmFile, ASaveAs, "itmSaveAs", true);
    itmFile->addSeparator();
    AddMenuItem(itmFile, APrint, "itmPrint");
    // The separator stays in the menu but is hidden, so Print and Exit show no divider between
    // them.
    itmFile->addSeparator()->setVisible(false);
    itmExit = AddMenuItem(itmFile, AExit, "itmExit");

    itmEdit = makeMenu(this, "itmEdit");
    MainMenu1->addMenu(itmEdit);
    AddMenuItem(itmEdit, ACopyTable1, "itmCopyAll1");
    AddMenuItem(itmEdit, ACopyBlockTable1, "itmCopySelect");
    itmEdit->addSeparator();
    AddMenuItem(itmEdit, ACopyTable2, "itmCopyAll2");
    itmEdit->addSeparator();
    AddMenuItem(itmEdit, ACopyGraph, "itmCopyChart");
    AddMenuItem(itmEdit, ACopyGraphData, "itmCopyGrData");
    itmEdit->addSeparator();
    AddMenuItem(itmEdit, ADeleteResults, "itmDeleteResults");

    itmCmd = makeMenu(this, "itmCmd");
    MainMenu1->addMenu(itmCmd);
    AddMenuItem(itmCmd, AGaugeRead, "itmGaugeRd");
    AddMenuItem(itmCmd, AMaterialEdit, "itmMaterials");
    AddMenuItem(itmCmd, AObjectEdit, "itmObjects");
    AddMenuItem(itmCmd, AScreenshot, "itmScreenshot");
    AddMenuItem(itmCmd, AClockSynchro, "itmClockSynchro");

    itmParam = makeMenu(this, "itmParam");
    MainMenu1->addMenu(itmParam);
    itmRejection = makeMenu(itmParam, "itmRejection");
    itmParam->addMenu(itmRejection);
    // The elements of a braced list are evaluated left to right, so the items are added to the
    // menu in the order they are listed. The group receives the menu items that AddMenuItem
    // returned.
    radioGroup(itmRejection, {AddMenuItem(itmRejection, ARejection10, "itmRejection10"),
                              AddMenuItem(itmRejection, ARejection20, "itmRejection20")});
    itmUnitR = makeMenu(itmParam, "itmUnitR");
    itmParam->addMenu(itmUnitR);
    radioGroup(itmUnitR, {AddMenuItem(itmUnitR, AMPa, "itmMPa"), AddMenuItem(itmUnitR, Akgm, "itmKG")});
    itmUnitGr = makeMenu(itmParam, "itmUnitGr");
    itmParam->addMenu(itmUnitGr);
    // Three items here; the same three actions get a second set of items in the chart pop-up, with
    // a group of their own. Both sets follow the same actions, so they show the same choice.
    radioGroup(itmUnitGr, {AddMenuItem(itmUnitGr, AUnitGrR, "itmGrR"), AddMenuItem(itmUnitGr, AUnitGrU, "itmGrU"),
                           AddMenuItem(itmUnitGr, AUnitGrADC, "itmGrADC")});
    itmLanguage = makeMenu(itmParam, "itmLanguage");
    itmParam->addMenu(itmLanguage);
    itmRus = AddMenuItem(itmLanguage, ALangRus, "itmRus");
    itmEng = AddMenuItem(itmLanguage, ALangEng, "itmEng");
    // Each language item gets the same image index as its action, on top of the icon that
    // AddMenuItem has already copied from it.
    SetImageIndex(itmRus, ImageIndex(ALangRus));
    SetImageIndex(itmEng, ImageIndex(ALangEng));

    itmSkin = makeMenu(itmParam, "itmSkin");
    SetImageIndex(itmSkin->menuAction(), mainimages::Skin);
    itmParam->addMenu(itmSkin);
    // The skin items are plain checkable actions with no backing action. This exclusive group is
    // what leaves only one of them checked. Because the group is a child of itmSkin, it is deleted
    // with that menu.
    SkinItems = new QActionGroup(itmSkin);
    SkinItems->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    struct SkinItem {
        // A reference to the form's member pointer, so that the loop can store each new item
        // straight into its field, for example itmSkinOpus.
        QAction *&item;
        const char *name;
        const char *caption;
        void (TForm1::*click)(QObject *);
    };
    // The skin captions are Latin-1 literals and are not taken from the language tables here.
    const SkinItem skins[] = {
        {itmSkinAcryl, "itmSkinAcryl", "Acryl", &TForm1::itmSkinAcrylClick},
        {itmSkinAluminium, "itmSkinAluminium", "Aluminium", &TForm1::itmSkinAluminiumClick},
        {itmSkinBlueShadows, "itmSkinBlueShadows", "Blue Shadows", &TForm1::itmSkinBlueShadowsClick},
        {itmSkinLucky, "itmSkinLucky", "Lucky", &TForm1::itmSkinLuckyClick},
        {itmSkinNotesPlastic, "itmSkinNotesPlastic", "Notes Plastic", &TForm1::itmSkinNotesPlasticClick},
        {itmSkinOpus, "itmSkinOpus", "Opus", &TForm1::itmSkinOpusClick},
        {itmSkinSnowLeopard, "itmSkinSnowLeopard", "Snow Leopard", &TForm1::itmSkinSnowLeopardClick},
        {itmSkinTopaz, "itmSkinTopaz", "Topaz", &TForm1::itmSkinTopazClick},
        {itmSkinViennaExt, "itmSkinViennaExt", "Vienna Ext", &TForm1::itmSkinViennaExtClick},
        {itmSkinWEB2, "itmSkinWEB2", "WEB2", &TForm1::itmSkinWEB2Click},
        {itmNoSkin, "itmNoSkin", "Windows", &TForm1::itmNoSkinClick},
    };
    for (const SkinItem &s : skins) {
        QAction *item = itmSkin->addAction(QString::fromLatin1(s.caption));
        item->setObjectName(QLatin1String(s.name));
        item->setCheckable(true);
        SkinItems->addAction(item);
        // The member-function pointer is copied out of the local array because the lambda outlives
        // this function and must not refer to s.
        const auto click = s.click;
        connect(item, &QAction::triggered, this, [this, item, click] { (this->*click)(item); });
        s.item = item;
    }
    itmSkin->addSeparator();
    // Created with an empty caption. It is not checkable and is added after the loop, so it stays
    // outside the SkinItems group.
    itmExtraBorder = itmSkin->addAction(QString());
    itmExtraBorder->setObjectName(QStringLiteral("itmExtraBorder"));
    SetImageIndex(itmExtraBorder, On);
    connect(itmExtraBorder, &QAction::triggered, this, [this] { itmExtraBorderClick(itmExtraBorder); });

    AddMenuItem(itmParam, AClockSynchroAuto, "itmClockSynchroAuto");

    itmHelp = makeMenu(this, "itmHelp");
    MainMenu1->addMenu(itmHelp);
    AddMenuItem(itmHelp, AChmHelp, "itmChmHelp");
    itmHelp->addSeparator();
    AddMenuItem(itmHelp, AAbout, "itmAbout");
}

// Needs the grids and Chart-free controls from CreateClientControls, because attach dereferences
// StringGrid1, StringGrid2 and StringGridCoef. The copy and averaging actions get a second menu
// item here, besides any in the main menu.
void TForm1::CreatePopupMenus()
{
    // A pop-up of a grid opens where the grid is right-clicked (a scroll
    // area reports the point in its viewport).
    auto attach = [](QAbstractScrollArea *control, QMenu *menu) {
        control->setContextMenuPolicy(Qt::CustomContextMenu);
        // The menu is the connection's context object, so the connection is removed if the menu is
        // deleted first.
        connect(control, &QWidget::customContextMenuRequested, menu, [control, menu](const QPoint &pos) {
            menu->popup(control->viewport()->mapToGlobal(pos));
        });
    };

    PopupMenuStringGrid1 = makeMenu(this, "PopupMenuStringGrid1");
    AddMenuItem(PopupMenuStringGrid1, ACopyTable1, "itmPopUpCopyAll");
    AddMenuItem(PopupMenuStringGrid1, ACopyBlockTable1, "itmPopUpCopySelect");
    PopupMenuStringGrid1->addSeparator();
    AddMenuItem(PopupMenuStringGrid1, AStringGrid1Averaging, "itmPopUpAveraging");
    PopupMenuStringGrid1->addSeparator();
    AddMenuItem(PopupMenuStringGrid1, ADeleteResults, "itmPopUpDeleteResults");
    // PopupMenuStringGrid1Popup runs each time just before this menu is shown. The other pop-ups
    // have no such hook.
    connect(PopupMenuStringGrid1, &QMenu::aboutToShow, this, [this] { PopupMenuStringGrid1Popup(); });
    attach(StringGrid1, PopupMenuStringGrid1);

    PopupMenuStringGrid2 = makeMenu(this, "PopupMenuStringGrid2");
    AddMenuItem(PopupMenuStringGrid2, ACopyTable2, "itmPopUpCopyAll2");
    PopupMenuStringGrid2->addSeparator();
    AddMenuItem(PopupMenuStringGrid2, AStringGrid2Averaging, "AStringGrid2Averaging1");
    attach(StringGrid2, PopupMenuStringGrid2);

    PopupMenuStringGridCoef = makeMenu(this, "PopupMenuStringGridCoef");
    AddMenuItem(PopupMenuStringGridCoef, ACopyTable3, "MenuItem1");
    attach(StringGridCoef, PopupMenuStringGridCoef);

    PopupMenuChart = makeMenu(this, "PopupMenuChart");
    AddMenuItem(PopupMenuChart, ACopyGraph, "itmChartCopy");
    AddMenuItem(PopupMenuChart, ACopyGraphData, "itmDataChartCopy");
    PopupMenuChart->addSeparator();
    itmPopUpUnitGr = makeMenu(PopupMenuChart, "itmPopUpUnitGr");
    SetImageIndex(itmPopUpUnitGr->menuAction(), mainimages::ChartUnit);
    PopupMenuChart->addMenu(itmPopUpUnitGr);
    radioGroup(itmPopUpUnitGr, {AddMenuItem(itmPopUpUnitGr, AUnitGrR, "N21"),
                                AddMenuItem(itmPopUpUnitGr, AUnitGrU, "N12"),
                                AddMenuItem(itmPopUpUnitGr, AUnitGrADC, "N13")});
}

// Makes a separate menu item rather than adding the action itself, so that one action can appear
// in several menus and radio groups. Each item copies the action's state, follows it from then on,
// and forwards its clicks to the action.
QAction *TForm1::AddMenuItem(QMenu *menu, QAction *action, const char *itemName, bool ownCaption)
{
    auto *item = new QAction(menu);
    item->setObjectName(QLatin1String(itemName));
    auto follow = [item, action, ownCaption] {
        // With ownCaption set, the item keeps whatever text it is given later. Otherwise every
        // change of the action replaces the item's caption.
        if (!ownCaption)
            item->setText(action->text());
        item->setToolTip(action->toolTip());
        item->setStatusTip(action->statusTip());
        item->setIcon(action->icon());
        item->setCheckable(action->isCheckable());
        item->setChecked(action->isChecked());
        item->setEnabled(action->isEnabled());
        item->setVisible(action->isVisible());
    };
    follow();
    // Keeps the item in step whenever the action's text, icon, check or enabled state changes. The
    // item is the context object, so the connection ends when the item is deleted.
    connect(action, &QAction::changed, item, follow);
    // Example with Akgm unchecked: a click on itmKG checks the item, and the group unchecks
    // itmMPa. trigger() then toggles Akgm and runs its handler. The action's changed signal then
    // re-copies the final states onto both items.
    connect(item, &QAction::triggered, action, [action] { action->trigger(); });
    menu->addAction(item);
    return item;
}

// Ties a tool-bar radio button to an action, using the same follow-and-forward scheme as
// AddMenuItem but for a button.
void TForm1::BindRadioButton(QRadioButton *button, QAction *action)
{
    auto follow = [button, action] {
        button->setText(action->text());
        button->setToolTip(action->toolTip());
        button->setEnabled(action->isEnabled());
        if (button->isChecked() != action->isChecked()) {
            // The button shows the action's state as it is; only the user's
            // choice runs the action.
            const QSignalBlocker block(button);
            // An auto-exclusive button that is the checked one in its group refuses
            // setChecked(false). Turning exclusivity off for a moment lets the button show
            // "unchecked" when its action is unchecked. Each button then follows only its own
            // action, not its neighbours.
            const bool exclusive = button->autoExclusive();
            button->setAutoExclusive(false);
            button->setChecked(action->isChecked());
            button->setAutoExclusive(exclusive);
        }
    };
    follow();
    connect(action, &QAction::changed, button, follow);
    // A click on the button that is already selected changes nothing and so
    // runs nothing.
    connect(button, &QRadioButton::toggled, action, [action](bool checked) {
        if (checked)
            action->trigger();
    });
}
