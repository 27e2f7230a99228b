#include "files/picture_files.h"

#include "files/heif_reader.h"
#include "files/image_file.h"
#include "files/jpeg_reader.h"
#include "files/jpeg_writer.h"
#include "files/jxl_reader.h"
#include "files/picture_memory.h"
#include "files/tga_reader.h"

#include "base/regular_file.h"

#include <QFile>
#include <QImageReader>

#include <climits>
#include <memory>
#include <new>

namespace pm {

namespace {

const char kAllFiles[] = "すべてのファイル (*.*)|*.*|";
// The open dialog's: every file first, then the formats the image reader
// alone would not take.
const char kOpenFiles[] =
    "すべてのファイル (*.*)|*.*|tgaファイル (*.tga)|*.tga|heicファイル (*.heic;*.heif)|*.heic;*.heif|"
    "avifファイル (*.avif)|*.avif|jxlファイル (*.jxl)|*.jxl|svgファイル (*.svg)|*.svg|";
const char kJpegFiles[] = "すべてのファイル (*.*)|*.*|bmpファイル (*.bmp)|*.bmp|jpgファイル (*.jpg)|*.jpg";
const char kConfirm[] = "の保存を続行しますか。";
const char kNotSaved[] = "保存できませんでした。";
const char kNotOpened[] = "を開けませんでした。";
const char kShrink[] = "画像が画面より大きいため、画面に収まるよう縮小しますか。";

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

// Asks for a name until one is confirmed; empty when the dialog is cancelled.
// A No shows the dialog again with that name filled in.
QString confirmedSavePath(Canvas& cv, const char* filter, int filterIndex) {
    const FileDialogRequest request{true, QString::fromUtf8(filter), filterIndex, kHideReadOnly};
    for (;;) {
        QString path = cv.dialog.run(request, cv.ctl.fileName);
        if (path.isEmpty()) return {};
        cv.ctl.fileName = path;
        if (cv.box.askYesNo(path + QString::fromUtf8(kConfirm), kYesNoQuestion)) return path;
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

// The file decoded by one of the readers beside the image reader's: Targa
// kinds it refuses, HEIF and AVIF, JPEG XL. Each knows its files by their
// first bytes; a file larger than the allocation limit is none of them.
std::optional<QImage> readOtherPicture(QIODevice& file) {
    const qint64 size = file.size();
    if (size <= 0 || size > (qint64(kPictureLimitMb) << 20) || !file.seek(0)) return std::nullopt;
    const QByteArray data = file.readAll();
    if (data.size() != size) return std::nullopt;
    if (looksLikeHeif(data)) return readHeif(data);
    if (looksLikeJxl(data)) return readJxl(data);
    if (looksLikeTga(data)) return readTga(data);
    return std::nullopt;
}

// The picture as the image reader gives it, or as the other readers do
// when it gives none.
std::optional<QImage> decodePicture(RegularFile& file, QSize readyUpTo) {
    QImageReader reader(&file);
    QImage img = decodeTarget(reader, readyUpTo);
    if (decodedDirectly(reader, img)) return img;
    if (reader.read(&img) && !img.isNull()) return img;
    return readOtherPicture(file);
}

std::optional<QImage> readPicture(const QString& path, QSize readyUpTo) {
    QImageReader::setAllocationLimit(kPictureLimitMb);
    const std::unique_ptr<RegularFile> file = openPictureByName(path);
    if (!file) return std::nullopt;
    std::optional<QImage> decoded = decodePicture(*file, readyUpTo);
    if (!decoded) return std::nullopt;
    const QImage& img = *decoded;
    // One pixel layout for every format, so later repaints need no conversion.
    QImage picture =
        img.convertToFormat(img.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    // A conversion that could not be allocated is a picture that could not be read.
    if (picture.isNull()) throw std::bad_alloc();
    return picture;
}

bool largerThan(QSize picture, QSize surface) {
    return picture.width() > surface.width() || picture.height() > surface.height();
}

}  // namespace

QSize fittedSize(QSize picture, QSize surface) {
    if (!largerThan(picture, surface) || surface.isEmpty()) return picture;
    QSize fitted = picture.scaled(surface, Qt::KeepAspectRatio);
    return fitted.expandedTo(QSize(1, 1));
}

QImage shrunkToFit(const QImage& picture, QSize surface) {
    const QSize fitted = fittedSize(picture.size(), surface);
    if (fitted == picture.size()) return picture;
    // Qt's smooth scaling averages every source pixel a target pixel covers
    // when it shrinks, so fine detail turns into its mean colour.
    QImage shrunk = picture.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (shrunk.isNull()) throw std::bad_alloc();
    return shrunk.format() == picture.format() ? shrunk : shrunk.convertToFormat(picture.format());
}

namespace {

// The picture at path; one larger than the surface in either direction is
// shrunk to fit it when the user says so.
std::optional<QImage> readPictureToFit(Canvas& cv, const QString& path) {
    const QSize surface = cv.surf.image().size();
    // Pictures the size of the surface are the ones most often opened again.
    std::optional<QImage> pic = readPicture(path, surface);
    if (pic && largerThan(pic->size(), surface) && cv.box.askYesNo(QString::fromUtf8(kShrink), kYesNoQuestion))
        pic = shrunkToFit(*pic, surface);
    return pic;
}

}  // namespace

std::optional<QImage> loadPicture(const QString& path) { return readPicture(path, QSize()); }

QString savePicture(const QImage& image, const QString& path) { return writeImageFile(image, path, "bmp"); }

void openPicture(Canvas& cv) {
    const FileDialogRequest request{false, QString::fromUtf8(kOpenFiles), 1, kHideReadOnly};
    const QString path = cv.dialog.run(request, cv.ctl.fileName);
    if (path.isEmpty()) return;
    openPictureFile(cv, path);
}

void openPictureFile(Canvas& cv, const QString& path) {
    // The dialog offers this name the next time, as if it had been chosen there.
    cv.ctl.fileName = path;
    cv.ctl.windowToScreenSize = true;
    if (std::optional<QImage> pic = readPictureToFit(cv, path)) {
        cv.surf.setPicture(std::move(pic));
    } else {
        cv.box.tell(path + QString::fromUtf8(kNotOpened), kOkCritical);
    }
    setExtentFromPicture(cv);
}

void saveBmp(Canvas& cv) {
    const QString path = confirmedSavePath(cv, kAllFiles, 1);
    if (path.isEmpty()) return;
    cv.ctl.saveError = savePicture(cv.surf.image(), path);
    tellSaveError(cv);
}

void saveJpeg(Canvas& cv, int quality) {
    const QString path = confirmedSavePath(cv, kJpegFiles, 3);
    if (path.isEmpty()) return;
    // The file ends as a whole BMP overwritten by the JPEG: writing the JPEG
    // straight away ends the same, and the BMP is written only when the JPEG
    // could not be, so that a whole picture is still left under the name.
    const std::int32_t width = toIntEven(cv.surf.scaleWidth);
    const std::int32_t height = toIntEven(cv.surf.scaleHeight);
    if (writeJpegFile(cv.surf, width, height, path, quality).isEmpty()) {
        cv.ctl.saveError.clear();
        return;
    }
    cv.ctl.saveError = savePicture(cv.surf.image(), path);
    tellSaveError(cv);
}

}  // namespace pm
