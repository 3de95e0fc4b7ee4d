#pragma once
// The main window's image list: small pictures drawn with QPainter, named by
// their index as the menus, tool buttons and actions use them. A control
// that shows a state by its picture (the automatic clock setting, the
// extended border) keeps the index in its "ImageIndex" property, so the
// state can be read back from the control as the rest of the program does.

#include <QIcon>
#include <QPixmap>

class QAction;

namespace mainimages {

enum : int {
    Open = 0,         // a folder
    Save = 1,         // a floppy disk
    Print = 2,        // a printer
    Exit = 3,         // a door with an arrow
    CopyTable = 4,    // two sheets with a grid
    CopyChart = 5,    // two sheets with a curve
    ReadDevice = 6,   // the instrument with an arrow towards the PC
    Screenshot = 7,   // a camera
    ClockSet = 8,     // a clock face
    Materials = 9,    // a stack of bricks
    Objects = 10,     // a building
    FlagRussian = 11, // white, blue, red
    FlagEnglish = 12, // the red cross on white over blue
    Help = 13,        // a question mark in a blue circle
    About = 14,       // an "i" in a blue circle
    On = 15,          // a green tick
    Off = 16,         // a red cross
    Delete = 17,      // a dustbin
    ChartUnit = 18,   // an axis with a curve
    Skin = 19,        // a palette
    Averaging = 20,   // a bar chart with a mean line
    SaveAs = 21,      // a floppy disk with a pencil
    Count = 22
};

// The picture of an index at the given size in pixels (square); an index
// out of range gives a null pixmap.
QPixmap MainImagePixmap(int index, int size = 24);

// The picture as an icon (16, 24 and 32 pixels); empty for an index out of
// range.
QIcon MainImage(int index);

// Gives an action (a menu item, a menu's own action) the picture of an
// index and remembers the index; -1 removes the picture.
void SetImageIndex(QAction *action, int index);
// The index last given by SetImageIndex, -1 when none.
int ImageIndex(const QAction *action);

} // namespace mainimages
