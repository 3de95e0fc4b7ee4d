#pragma once
// The screenshot window's files: the three file types, the numbered names
// in the documents folder, the extension rule of a save, the atomic write
// of a picture, and the list of the screenshots we saved there.
//
// Saved screenshots are "Screenshot" + extension, or "Screenshot" + six
// digits + extension, with the extension ".bmp", ".png" or ".jpg", straight
// in the documents folder. Names are made only from the folder, that base
// name, the counter and the extension.

#include <QImage>
#include <QString>
#include <QStringList>

namespace screenshot {

// Items of the file-type box.
constexpr int kItemBmp = 0;
constexpr int kItemPng = 1;
constexpr int kItemJpg = 2;
constexpr int kFileTypeCount = 3;

// The items' texts ("*.bmp", "*.png", "*.jpg").
QStringList FileTypeItems();

// ".bmp", ".png" or ".jpg" for an item; empty for any other index.
QString ItemExtension(int item);

// The item for a stored "FileType": the first four characters ".bmp" give
// item 0, ".jpg" item 2, anything else PNG (item 1).
int ItemForFileType(const QString &fileType);

// The save dialog's filter of an item in a language (0 Russian, 1
// English), as "description|mask"; empty for any other pair.
QString ScreenshotFilter(int item, int lang);

// The numbered name: folder + base + n as six digits + ext for the lowest
// n from 0 to 999999 under which nothing exists in the folder (a link,
// even one that leads nowhere, counts as taken). Empty when every number
// is taken.
QString GenerateFileName(const QString &folder, const QString &base, const QString &ext);

// The name a save writes to: the name's extension (from the last dot of
// the file name on) is kept when it is defaultExt, replaced by defaultExt
// when it is ".bmp", ".png" or ".jpg", and otherwise defaultExt is
// appended. Case counts in both comparisons.
QString NameWithExtension(const QString &name, const QString &defaultExt);

// JPEG quality of saved screenshots (colours at full resolution).
constexpr int kJpegQuality = 95;

// Encodes the picture by defaultExt (".bmp" BMP, ".jpg" JPEG at
// kJpegQuality, anything else PNG), and writes it whole or not at all (a
// temporary file renamed over the target). False with a message in the
// user's language naming the file and the reason when anything fails; the
// target is then as it was.
bool WritePictureFile(const QImage &picture, const QString &path, const QString &defaultExt, QString *error);

// True for "Screenshot.ext" and "Screenshot" + six digits + ".ext" with
// ext bmp, png or jpg (exact case).
bool IsScreenshotFileName(const QString &fileName);

// Full paths of our screenshots in the folder: plain files with a
// screenshot name; links and anything that is not a plain file are left
// out.
QStringList ScreenshotFiles(const QString &folder);

// Removes one screenshot found by ScreenshotFiles when it is still a plain
// file (never a link, never followed); false when it was not removed.
bool RemoveScreenshotFile(const QString &path);

} // namespace screenshot
