#pragma once
// Opening a picture as the surface's background and saving the surface as a
// BMP, JPEG, PNG or lossless WebP file, through the shared file dialog and the Yes/No box.
#include "engine/canvas.h"

#include <QImage>
#include <QString>

#include <optional>

namespace pm {

inline constexpr int kHideReadOnly = 4;    // the dialog's one option
inline constexpr int kYesNoQuestion = 36;  // Yes/No buttons with the question icon
inline constexpr int kOkCritical = 16;     // an OK button with the critical icon
// Pictures whose decoded pixels would need more than this are refused
// before anything is allocated.
inline constexpr int kPictureLimitMb = 512;

// The menu commands.
void openPicture(Canvas& cv);
// What the open command does once the dialog has given it path: the file
// named on the command line or dropped on the window. A picture larger than
// the surface asks whether to shrink it to fit; No opens it at its size.
void openPictureFile(Canvas& cv, const QString& path);
// Puts the whole persistent image, as "bmp完全保存" writes it, on the
// clipboard.
void copyPicture(Canvas& cv);
// Takes the clipboard's picture as the open takes a file's: drawn as the
// background, the extent following it, a picture larger than the surface
// asked about. A clipboard without a picture does nothing and says nothing;
// picture data that cannot be read (not a picture, an absurd size) is told
// in an OK box and changes nothing.
void pastePicture(Canvas& cv);
// A save that fails leaves the reason in cv.ctl.saveError and tells the user
// in an OK box; one that succeeds empties it. A file that cannot be opened
// is told the same way.
void saveBmp(Canvas& cv);
void saveJpeg(Canvas& cv, int quality);
void savePng(Canvas& cv);
void saveWebp(Canvas& cv);

// The formats the save commands write.
enum class SaveFormat { Bmp, Jpeg, Png, Webp };

// The question before a save replaces the existing file path.
QString replaceQuestion(const QString& path);

// The name a save in format writes under: the format's extension (".bmp",
// ".jpg", ".png", ".webp") is added to a name without one and takes the place of another
// picture format's (case-insensitive); a name with one of the format's own
// extensions, with an extension that is no picture format's, naming a
// folder, or nothing but an extension, is kept as it is.
QString savedName(const QString& name, SaveFormat format);
// True for a name whose last part is nothing but a picture format's
// extension (".jpg"): no name for a file, so the save asks again.
bool isOnlyAnExtension(const QString& name);

// The picture in a file, first frame of an animation; nothing when the file
// cannot be read, is not a picture, or claims an absurd size. What a BMP cut
// short never reaches is black.
std::optional<QImage> loadPicture(const QString& path);
// The clipboard's picture, read as loadPicture reads a file; nothing when
// it holds none or one that cannot be read.
std::optional<QImage> clipboardPicture(Clipboard& clipboard);
// The bytes of the regular file at path, which a picture's clipboard data
// stands for; nothing when it cannot be read or is larger than the
// allocation limit lets a picture be.
std::optional<QByteArray> pictureFileBytes(const QString& path);
// A picture larger than the surface in either direction, made just small
// enough to fit it with its proportions kept; any other as it is.
QSize fittedSize(QSize picture, QSize surface);
QImage shrunkToFit(const QImage& picture, QSize surface);
// Writes the image as a BMP file, replacing the file at path only once the
// whole new file is on the disk. Empty on success, else "PATH: reason"; then
// nothing was replaced.
QString savePicture(const QImage& image, const QString& path);

}  // namespace pm
