#include "files/picture_files.h"

#include "files/image_file.h"
#include "files/jpeg_reader.h"
#include "files/jpeg_writer.h"
#include "files/picture_memory.h"

#include "base/regular_file.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <climits>
#include <memory>
#include <new>
#include <span>

namespace pm {

namespace {

const char kAllFiles[] = "すべてのファイル (*.*)|*.*|";
const char kJpegFiles[] = "すべてのファイル (*.*)|*.*|bmpファイル (*.bmp)|*.bmp|jpgファイル (*.jpg)|*.jpg";
const char kConfirm[] = "の保存を続行しますか。";
const char kReplace[] = "は既に存在します。置き換えますか。";
const char kNotSaved[] = "保存できませんでした。";
const char kNotOpened[] = "を開けませんでした。";

// Tells of a save that failed; reason is "PATH: reason", naming the file.
void tellSaveError(Canvas& cv) {
    if (!cv.ctl.saveError.isEmpty()) cv.box.tell(QString::fromUtf8(kNotSaved) + cv.ctl.saveError, kOkCritical);
}

// The extent follows the background picture, in twips, and never exceeds the screen.
void setExtentFromPicture(Canvas& cv) {
    const std::optional<QImage>& pic = cv.surf.picture();
    const double h = pic ? pic->height() : 0, w = pic ? pic->width() : 0;
    cv.st.he = Num::single(h * cv.st.wy.d());
    cv.st.wi = Num::single(w * cv.st.wx.d());
    if (cv.st.wi.d() > cv.st.aa.d()) cv.st.wi = cv.st.aa;
    if (cv.st.he.d() > cv.st.bb.d()) cv.st.he = cv.st.bb;
}

// The extensions a save in each format keeps, the written one first, and
// those of the other picture formats, which it replaces.
const char* const kBmpExtensions[] = {"bmp", "dib"};
const char* const kJpegExtensions[] = {"jpg", "jpeg", "jpe", "jfif", "jif"};
const char* const kOtherPictureExtensions[] = {
    "png", "gif",  "tif",  "tiff", "webp", "ico",  "cur",  "pbm",  "pgm",  "ppm", "pnm", "pam", "xbm", "xpm",
    "tga", "icb",  "vda",  "vst",  "svg",  "svgz", "heic", "heif", "avif", "jxl", "jp2", "j2k", "jpf", "jpx",
    "psd", "wbmp", "icns", "dds",  "exr",  "hdr",  "pcx",  "ras",  "sgi",  "rgb", "qoi", "apng"};

std::span<const char* const> ownExtensions(SaveFormat format) {
    if (format == SaveFormat::Bmp) return kBmpExtensions;
    return kJpegExtensions;
}

bool listed(std::span<const char* const> list, const QString& extension) {
    return std::any_of(list.begin(), list.end(), [&](const char* e) { return extension == QLatin1String(e); });
}

bool isPictureExtension(const QString& extension) {
    return listed(kBmpExtensions, extension) || listed(kJpegExtensions, extension) ||
           listed(kOtherPictureExtensions, extension);
}

// Where the last part of name (after the last '/') starts.
qsizetype lastPartStart(const QString& name) { return name.lastIndexOf(u'/') + 1; }

// Asks for a name until one is confirmed; empty when the dialog is cancelled.
// The dialog offers the remembered name as this save would write it, and the
// question names the path that is written. A No, or a name that is nothing
// but an extension, shows the dialog again with that name filled in.
QString confirmedSavePath(Canvas& cv, SaveFormat format, const char* filter, int filterIndex) {
    const FileDialogRequest request{true, QString::fromUtf8(filter), filterIndex, kHideReadOnly};
    QString offered = savedName(cv.ctl.fileName, format);
    for (;;) {
        const QString answer = cv.dialog.run(request, offered);
        if (answer.isEmpty()) return {};
        QString path = savedName(answer, format);
        cv.ctl.fileName = path;
        offered = path;
        if (isOnlyAnExtension(path)) continue;
        const QFileInfo info(path);
        const char* question = info.exists() && !info.isDir() ? kReplace : kConfirm;
        if (cv.box.askYesNo(path + QString::fromUtf8(question), kYesNoQuestion)) return path;
    }
}

// What the reader decodes into: for BMP and JPEG, whose readers fill an
// image of the size and format they declare, a zeroed one of that shape;
// otherwise a null image, which the reader replaces with its own. Memory is
// kept ready for the next picture only for one that fits within readyUpTo and
// is decoded straight into the layout it keeps (any other is converted into
// memory of its own anyway).
QImage decodeTarget(QImageReader& reader, QSize readyUpTo) {
    const QByteArray name = reader.format();
    if (name != "bmp" && name != "jpeg" && name != "jpg") return {};
    QSize size = reader.size();
    // A BMP stored top row first declares a negative height.
    if (name == "bmp" && size.height() < 0 && size.height() != INT_MIN) size.setHeight(-size.height());
    const QImage::Format format = reader.imageFormat();
    const bool keepReady =
        format == QImage::Format_RGB32 && size.width() <= readyUpTo.width() && size.height() <= readyUpTo.height();
    return zeroedImage(size, format, keepReady);
}

// A plain colour JPEG decoded by the codec straight into the target's rows.
// Any other file, or one the codec stops on, is left to the reader, which
// decodes into the same target: it writes every row of a picture it returns.
bool decodedDirectly(QImageReader& reader, QImage& target) {
    if (target.isNull() || target.format() != QImage::Format_RGB32) return false;
    const QByteArray name = reader.format();
    if (name != "jpeg" && name != "jpg") return false;
    QIODevice* const file = reader.device();
    return file && decodePlainJpeg(*file, target);
}

// The file named, or when it cannot be opened the first of the name with a
// format's suffix added that can, as the image reader looks for a name.
// Only regular files open; null when none does.
std::unique_ptr<RegularFile> openPictureByName(const QString& path) {
    auto file = std::make_unique<RegularFile>(path);
    if (file->open(QIODevice::ReadOnly)) return file;
    for (const QByteArray& suffix : QImageReader::supportedImageFormats()) {
        file = std::make_unique<RegularFile>(path + u'.' + QString::fromLatin1(suffix));
        if (file->open(QIODevice::ReadOnly)) return file;
    }
    return nullptr;
}

std::optional<QImage> readPicture(const QString& path, QSize readyUpTo) {
    QImageReader::setAllocationLimit(kPictureLimitMb);
    const std::unique_ptr<RegularFile> file = openPictureByName(path);
    if (!file) return std::nullopt;
    QImageReader reader(file.get());
    QImage img = decodeTarget(reader, readyUpTo);
    if (!decodedDirectly(reader, img) && (!reader.read(&img) || img.isNull())) return std::nullopt;
    // One pixel layout for every format, so later repaints need no conversion.
    QImage picture =
        img.convertToFormat(img.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    // A conversion that could not be allocated is a picture that could not be read.
    if (picture.isNull()) throw std::bad_alloc();
    return picture;
}

}  // namespace

std::optional<QImage> loadPicture(const QString& path) { return readPicture(path, QSize()); }

QString savePicture(const QImage& image, const QString& path) { return writeImageFile(image, path, "bmp"); }

QString savedName(const QString& name, SaveFormat format) {
    const qsizetype start = lastPartStart(name);
    if (start == name.size() || isOnlyAnExtension(name) || QFileInfo(name).isDir()) return name;
    const QString written = QLatin1String(ownExtensions(format).front());
    // A dot that starts the last part begins a hidden file's name, not an extension.
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= start) return name + u'.' + written;
    const QString extension = name.mid(dot + 1).toLower();
    if (extension.isEmpty()) return name + written;
    if (listed(ownExtensions(format), extension) || !isPictureExtension(extension)) return name;
    return name.left(dot + 1) + written;
}

bool isOnlyAnExtension(const QString& name) {
    const qsizetype start = lastPartStart(name);
    return start < name.size() && name[start] == u'.' && isPictureExtension(name.mid(start + 1).toLower());
}

void openPicture(Canvas& cv) {
    const FileDialogRequest request{false, QString::fromUtf8(kAllFiles), 1, kHideReadOnly};
    const QString path = cv.dialog.run(request, cv.ctl.fileName);
    if (path.isEmpty()) return;
    openPictureFile(cv, path);
}

void openPictureFile(Canvas& cv, const QString& path) {
    // The dialog offers this name the next time, as if it had been chosen there.
    cv.ctl.fileName = path;
    cv.ctl.windowToScreenSize = true;
    // Pictures the size of the surface are the ones most often opened again.
    if (std::optional<QImage> pic = readPicture(path, cv.surf.image().size())) {
        cv.surf.setPicture(std::move(pic));
        cv.ctl.pictureInFile = true;
    } else {
        cv.ctl.pictureUnread = true;
        cv.box.tell(path + QString::fromUtf8(kNotOpened), kOkCritical);
    }
    setExtentFromPicture(cv);
}

void saveBmp(Canvas& cv) {
    const QString path = confirmedSavePath(cv, SaveFormat::Bmp, kAllFiles, 1);
    if (path.isEmpty()) return;
    cv.ctl.saveError = savePicture(cv.surf.image(), path);
    cv.ctl.pictureInFile = cv.ctl.saveError.isEmpty();
    tellSaveError(cv);
}

void saveJpeg(Canvas& cv, int quality) {
    const QString path = confirmedSavePath(cv, SaveFormat::Jpeg, kJpegFiles, 3);
    if (path.isEmpty()) return;
    // The whole persistent image, as the BMP save writes it, whatever part
    // of it the window shows. The BMP is written only when the JPEG could not
    // be, so that a whole picture is still left under the name.
    const QImage& img = cv.surf.image();
    if (writeJpegFile(cv.surf, img.width(), img.height(), path, quality).isEmpty()) {
        cv.ctl.saveError.clear();
        cv.ctl.pictureInFile = true;
        return;
    }
    cv.ctl.saveError = savePicture(cv.surf.image(), path);
    cv.ctl.pictureInFile = cv.ctl.saveError.isEmpty();
    tellSaveError(cv);
}

}  // namespace pm
