#include "files/picture_files.h"

#include "files/heif_reader.h"
#include "files/image_file.h"
#include "files/jpeg_reader.h"
#include "files/jpeg_writer.h"
#include "files/jxl_reader.h"
#include "files/lossless_writers.h"
#include "files/picture_memory.h"
#include "files/tga_reader.h"

#include "base/regular_file.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QtGlobal>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <new>
#include <span>

namespace pm {

namespace {

const char kAllFiles[] = QT_TRANSLATE_NOOP("FileDialog", "すべてのファイル (*.*)|*.*|");
// The open dialog's: every file first, then the formats the image reader
// alone would not take.
const char kOpenFiles[] =
    QT_TRANSLATE_NOOP("FileDialog",
                      "すべてのファイル (*.*)|*.*|tgaファイル (*.tga)|*.tga|heicファイル (*.heic;*.heif)|*.heic;*.heif|"
                      "avifファイル (*.avif)|*.avif|jxlファイル (*.jxl)|*.jxl|svgファイル (*.svg)|*.svg|");
const char kJpegFiles[] =
    QT_TRANSLATE_NOOP("FileDialog", "すべてのファイル (*.*)|*.*|bmpファイル (*.bmp)|*.bmp|jpgファイル (*.jpg)|*.jpg");
const char kPngFiles[] = QT_TRANSLATE_NOOP("FileDialog", "pngファイル (*.png)|*.png|すべてのファイル (*.*)|*.*|");
const char kWebpFiles[] = QT_TRANSLATE_NOOP("FileDialog", "webpファイル (*.webp)|*.webp|すべてのファイル (*.*)|*.*|");
// The boxes' texts; %1 is the path (or "path: reason"), put in with arg so
// that the window can translate the text around it.
const char kConfirm[] = QT_TRANSLATE_NOOP("Box", "%1の保存を続行しますか。");
const char kReplace[] = QT_TRANSLATE_NOOP("Box", "%1は既に存在します。置き換えますか。");
const char kNotSaved[] = QT_TRANSLATE_NOOP("Box", "保存できませんでした。%1");
const char kNotOpened[] = QT_TRANSLATE_NOOP("Box", "%1を開けませんでした。");
const char kNotPasted[] = QT_TRANSLATE_NOOP("Box", "クリップボードの画像を貼り付けられませんでした。");
const char kShrink[] = QT_TRANSLATE_NOOP("Box", "画像が画面より大きいため、画面に収まるよう縮小しますか。");

// Tells of a save that failed; reason is "PATH: reason", naming the file.
void tellSaveError(Canvas& cv) {
    if (!cv.ctl.saveError.isEmpty()) cv.box.tell(QString::fromUtf8(kNotSaved).arg(cv.ctl.saveError), kOkCritical);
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
const char* const kPngExtensions[] = {"png"};
const char* const kWebpExtensions[] = {"webp"};
const char* const kOtherPictureExtensions[] = {
    "gif", "tif",  "tiff", "ico", "cur",  "pbm",  "pgm",  "ppm",  "pnm", "pam", "xbm", "xpm", "tga",
    "icb", "vda",  "vst",  "svg", "svgz", "heic", "heif", "avif", "jxl", "jp2", "j2k", "jpf", "jpx",
    "psd", "wbmp", "icns", "dds", "exr",  "hdr",  "pcx",  "ras",  "sgi", "rgb", "qoi", "apng"};

std::span<const char* const> ownExtensions(SaveFormat format) {
    switch (format) {
    case SaveFormat::Bmp: return kBmpExtensions;
    case SaveFormat::Jpeg: return kJpegExtensions;
    case SaveFormat::Png: return kPngExtensions;
    case SaveFormat::Webp: return kWebpExtensions;
    }
    return kBmpExtensions;
}

bool listed(std::span<const char* const> list, const QString& extension) {
    return std::any_of(list.begin(), list.end(), [&](const char* e) { return extension == QLatin1String(e); });
}

bool isPictureExtension(const QString& extension) {
    return listed(kBmpExtensions, extension) || listed(kJpegExtensions, extension) ||
           listed(kPngExtensions, extension) || listed(kWebpExtensions, extension) ||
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
        const QString question =
            info.exists() && !info.isDir() ? replaceQuestion(path) : QString::fromUtf8(kConfirm).arg(path);
        if (cv.box.askYesNo(question, kYesNoQuestion)) return path;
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
    // No image of no size; and the JPEG plugin's pixel layout of a header
    // it could not read is not a value of the enumeration at all.
    if (size.width() <= 0 || size.height() <= 0) return {};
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
// first bytes, and only a file one of them knows is read whole; a file
// larger than the allocation limit is none of them.
std::optional<QImage> readOtherPicture(QIODevice& file) {
    const qint64 size = file.size();
    if (size <= 0 || size > (qint64(kPictureLimitMb) << 20) || !file.seek(0)) return std::nullopt;
    const QByteArray head = file.read(64);
    std::optional<QImage> (*read)(const QByteArray&) = nullptr;
    if (looksLikeHeif(head)) read = readHeif;
    else if (looksLikeJxl(head)) read = readJxl;
    else if (looksLikeTga(head)) read = readTga;
    if (!read || !file.seek(0)) return std::nullopt;
    const QByteArray data = file.readAll();
    if (data.size() != size) return std::nullopt;
    return read(data);
}

bool largerThan(QSize picture, QSize surface) {
    return picture.width() > surface.width() || picture.height() > surface.height();
}

// Qt's smooth scaling averages every source pixel a target pixel covers
// when it shrinks, so fine detail turns into its mean colour.
QImage shrunkTo(const QImage& picture, QSize size) {
    if (size == picture.size()) return picture;
    QImage shrunk = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (shrunk.isNull()) throw std::bad_alloc();
    return shrunk.format() == picture.format() ? shrunk : shrunk.convertToFormat(picture.format());
}

// What an open does with a picture larger than the surface: ask is asked,
// once, whether to shrink it to fit.
struct Fit {
    QSize surface;
    std::function<bool()> ask;
};

bool isJpeg(QImageReader& reader) {
    const QByteArray name = reader.format();
    return name == "jpeg" || name == "jpg";
}

// The JPEG's size and whether the image reader would turn it, from its
// header; an invalid size for any other file.
QSize jpegSize(QIODevice& file, bool& turned) {
    if (!file.seek(0)) return {};
    QImageReader reader(&file);
    if (!isJpeg(reader)) return {};
    turned = reader.autoTransform() && reader.transformation() != QImageIOHandler::TransformationNone;
    const QSize size = reader.size();
    file.seek(0);
    return size;
}

// A JPEG larger than the surface decoded only as far as the open needs it:
// at its size, the top-left part the surface shows; shrunk, at the smallest
// scale the codec offers that is still at least the fitted size, then
// shrunk the rest of the way. Plain JPEGs go to the codec, others to the
// image reader asked for the same. Nothing when either fails: the whole
// picture is then decoded as any other.
std::optional<QImage> decodeJpegToFit(QIODevice& file, QSize size, QSize surface, bool shrink, QSize readyUpTo) {
    if (!file.seek(0)) return std::nullopt;
    if (!shrink) {
        const QSize part = size.boundedTo(surface);
        const bool keepReady = part.width() <= readyUpTo.width() && part.height() <= readyUpTo.height();
        QImage target = zeroedImage(part, QImage::Format_RGB32, keepReady);
        if (target.isNull()) return std::nullopt;
        if (decodePlainJpeg(file, target, JpegPart{1, true})) return target;
        QImageReader reader(&file);
        reader.setClipRect(QRect(QPoint(0, 0), part));
        QImage img;
        if (!reader.read(&img) || img.size() != part) return std::nullopt;
        return img;
    }
    const QSize fitted = fittedSize(size, surface);
    // Only the halving scales: the codec's other eighths (3/8, 5/8, ...) have
    // no vector code, and their inverse transforms cost more than decoding
    // the larger halving scale and averaging it down.
    const auto scaled = [&size](int d) { return QSize((size.width() + d - 1) / d, (size.height() + d - 1) / d); };
    int denominator = 8;
    while (denominator > 1 &&
           (scaled(denominator).width() < fitted.width() || scaled(denominator).height() < fitted.height()))
        denominator /= 2;
    const QSize decoded = scaled(denominator);
    QImage target = zeroedImage(decoded, QImage::Format_RGB32, false);
    if (target.isNull()) return std::nullopt;
    if (!decodePlainJpeg(file, target, JpegPart{denominator, false})) {
        // The image reader scales the whole picture to the size asked for.
        QImageReader reader(&file);
        reader.setScaledSize(decoded);
        if (!reader.read(&target) || target.size() != decoded) return std::nullopt;
        return shrunkTo(target, fitted);
    }
    // The last column and row of a scaled decode cover what is left of the
    // picture, often less than a whole step: they are left out when less
    // than half, so that the shrink keeps the picture's geometry to within
    // half a decoded pixel.
    const QSize content((size.width() * 2 + denominator) / (2 * denominator),
                        (size.height() * 2 + denominator) / (2 * denominator));
    if (content != decoded && content.width() >= fitted.width() && content.height() >= fitted.height()) {
        const QImage view(target.constBits(), content.width(), content.height(), target.bytesPerLine(),
                          target.format());
        // The view is over the decode's memory: the result must have its own.
        return content == fitted ? view.copy() : shrunkTo(view, fitted);
    }
    return shrunkTo(target, fitted);
}

// The picture as the image reader gives it, or as the other readers do
// when it gives none. With fit, a picture larger than the surface is
// shrunk to fit it when the user says so.
std::optional<QImage> decodePicture(QIODevice& file, QSize readyUpTo, const Fit* fit) {
    std::optional<bool> shrink;  // the answer, once asked
    if (fit) {
        // A JPEG's question comes before its decode, which depends on it.
        bool turned = false;
        const QSize size = jpegSize(file, turned);
        if (size.isValid() && largerThan(size, fit->surface)) {
            shrink = fit->ask();
            if (!turned)
                if (std::optional<QImage> img = decodeJpegToFit(file, size, fit->surface, *shrink, readyUpTo))
                    return img;
            file.seek(0);
        }
    }
    std::optional<QImage> img;
    {
        QImageReader reader(&file);
        QImage target = decodeTarget(reader, readyUpTo);
        if (decodedDirectly(reader, target) || (reader.read(&target) && !target.isNull())) img = std::move(target);
    }
    if (!img) img = readOtherPicture(file);
    if (!img || !fit || !largerThan(img->size(), fit->surface)) return img;
    if (!shrink) shrink = fit->ask();
    if (*shrink) img = shrunkTo(*img, fittedSize(img->size(), fit->surface));
    return img;
}

// One pixel layout for every format, so later repaints need no conversion.
QImage inSurfaceLayout(const QImage& img) {
    QImage picture =
        img.convertToFormat(img.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    // A conversion that could not be allocated is a picture that could not be read.
    if (picture.isNull()) throw std::bad_alloc();
    return picture;
}

std::optional<QImage> readPictureFrom(QIODevice& file, QSize readyUpTo, const Fit* fit) {
    QImageReader::setAllocationLimit(kPictureLimitMb);
    std::optional<QImage> decoded = decodePicture(file, readyUpTo, fit);
    if (!decoded) return std::nullopt;
    return inSurfaceLayout(*decoded);
}

std::optional<QImage> readPicture(const QString& path, QSize readyUpTo, const Fit* fit = nullptr) {
    const std::unique_ptr<RegularFile> file = openPictureByName(path);
    if (!file) return std::nullopt;
    return readPictureFrom(*file, readyUpTo, fit);
}

// The bytes of a picture file, read as the file would be.
std::optional<QImage> readPictureData(const QByteArray& data, QSize readyUpTo, const Fit* fit = nullptr) {
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly)) return std::nullopt;
    return readPictureFrom(buffer, readyUpTo, fit);
}

// Whether the user is asked to shrink a picture for the surface.
Fit fitFor(Canvas& cv) {
    return {cv.surf.image().size(), [&cv] { return cv.box.askYesNo(QString::fromUtf8(kShrink), kYesNoQuestion); }};
}

// The picture at path, for the surface: one larger than it is shrunk to fit
// when the user says so, and otherwise kept only as far as the surface
// shows it where its decoder can stop there.
std::optional<QImage> readPictureToFit(Canvas& cv, const QString& path) {
    const Fit fit = fitFor(cv);
    // Pictures the size of the surface are the ones most often opened again.
    return readPicture(path, fit.surface, &fit);
}

// A lossless save of the whole persistent image, as the BMP save writes it,
// through the dialog offering the format's own files first.
void saveLossless(Canvas& cv, SaveFormat format, const char* filter, QString (*write)(const QImage&, const QString&)) {
    const QString path = confirmedSavePath(cv, format, filter, 1);
    if (path.isEmpty()) return;
    cv.ctl.saveError = write(cv.surf.image(), path);
    cv.ctl.pictureInFile = cv.ctl.saveError.isEmpty();
    tellSaveError(cv);
}

}  // namespace

QSize fittedSize(QSize picture, QSize surface) {
    if (!largerThan(picture, surface) || surface.isEmpty()) return picture;
    return picture.scaled(surface, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

QImage shrunkToFit(const QImage& picture, QSize surface) {
    return shrunkTo(picture, fittedSize(picture.size(), surface));
}

std::optional<QImage> loadPicture(const QString& path) { return readPicture(path, QSize()); }

std::optional<QByteArray> pictureFileBytes(const QString& path) {
    RegularFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > (qint64(kPictureLimitMb) << 20)) return std::nullopt;
    QByteArray data = file.readAll();
    if (data.size() != file.size()) return std::nullopt;
    return data;
}

std::optional<QImage> clipboardPicture(Clipboard& clipboard) {
    const QByteArray data = clipboard.pictureData();
    if (!data.isEmpty()) return readPictureData(data, QSize());
    QImage img;
    if (!clipboard.picture(img) || img.isNull()) return std::nullopt;
    return inSurfaceLayout(img);
}

QString savePicture(const QImage& image, const QString& path) { return writeImageFile(image, path, "bmp"); }

QString replaceQuestion(const QString& path) { return QString::fromUtf8(kReplace).arg(path); }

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
        cv.ctl.pictureInFile = true;
    } else {
        cv.ctl.pictureUnread = true;
        cv.box.tell(QString::fromUtf8(kNotOpened).arg(path), kOkCritical);
    }
    setExtentFromPicture(cv);
}

void copyPicture(Canvas& cv) { cv.clipboard.setPicture(cv.surf.image()); }

void pastePicture(Canvas& cv) {
    const Fit fit = fitFor(cv);
    std::optional<QImage> pic;
    if (const QByteArray data = cv.clipboard.pictureData(); !data.isEmpty()) {
        pic = readPictureData(data, fit.surface, &fit);
    } else {
        QImage img;
        // Without a picture there is nothing to paste, and nothing to say.
        if (!cv.clipboard.picture(img) || img.isNull()) return;
        img = inSurfaceLayout(img);
        if (largerThan(img.size(), fit.surface) && fit.ask()) img = shrunkTo(img, fittedSize(img.size(), fit.surface));
        pic = std::move(img);
    }
    if (!pic) {
        cv.box.tell(QString::fromUtf8(kNotPasted), kOkCritical);
        return;
    }
    cv.ctl.windowToScreenSize = true;
    cv.surf.setPicture(std::move(pic));
    setExtentFromPicture(cv);
}

void saveBmp(Canvas& cv) {
    const QString path = confirmedSavePath(cv, SaveFormat::Bmp, kAllFiles, 1);
    if (path.isEmpty()) return;
    cv.ctl.saveError = savePicture(cv.surf.image(), path);
    cv.ctl.pictureInFile = cv.ctl.saveError.isEmpty();
    tellSaveError(cv);
}

void savePng(Canvas& cv) { saveLossless(cv, SaveFormat::Png, kPngFiles, writePngFile); }

void saveWebp(Canvas& cv) { saveLossless(cv, SaveFormat::Webp, kWebpFiles, writeWebpFile); }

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
