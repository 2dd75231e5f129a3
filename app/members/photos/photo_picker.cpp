/*
 * Lets the user choose a picture and stores a reduced JPEG copy of it. PhotoPicker waits for its
 * chooser, then passes the chosen path and the target folder to writeShrunkCopy(), which does the
 * image work synchronously. Cancelling yields no path, while a missing dialog service or a read or
 * write failure is thrown to whoever awaits the pick.
 */
#include "app/members/photos/photo_picker.h"

#include "app/database/known_folders.h"
#include "app/frame/app_localizations.h"
#include "app/frame/frame_providers.h"
#include "platform/plugins/api/file_selector.h"
#include "platform/plugins/api/services.h"

#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QSaveFile>
#include <QUuid>
#include <stdexcept>

namespace korvane::members::photos {

namespace {
constexpr frame::AppText photoDialogTitle{"صورة العضو", "Member photo"};
constexpr frame::AppText photoDialogImages{"الصور", "Images"};
}  // namespace

FileDialogPictureChooser::FileDialogPictureChooser(std::function<bool()> english) : english_(std::move(english)) {}

// The source is ignored: gallery and camera both open the same file dialog.
QCoro::Task<std::optional<QString>> FileDialogPictureChooser::choosePicture(PictureSource)
{
    auto* selector = platform::service<platform::FileSelector>(QString::fromLatin1(platform::kFileSelectorService));
    if (!selector) {
        throw std::runtime_error("no file selector on this computer");
    }
    // Asked on each call, so a language change shows in the next dialog. Without a function the
    // Arabic texts are used.
    const bool english = english_ && english_();
    const QString title = photoDialogTitle.pick(english);
    const QStringList filters{photoDialogImages.pick(english)
                              + QStringLiteral(" (*.jpg *.jpeg *.png *.bmp *.gif *.webp)")};
    co_return co_await selector->openFile(title, filters);
}

QString pickedPhotosFolder()
{
    return QDir(documentsFolder()).filePath(QStringLiteral("members"));
}

// The steps run in order: read and rotate, shrink, flatten, save. A 4000 x 3000 picture becomes
// 480 x 360 and a 300 x 200 one keeps its size. The size is tested after rotation, and flattening
// comes after scaling so that fewer pixels are painted.
QString writeShrunkCopy(const QString& source, const QString& folder)
{
    QImageReader reader(source);
    reader.setAutoTransform(true);  // camera pictures carry their rotation separately
    QImage image = reader.read();
    if (image.isNull()) {
        throw std::runtime_error("cannot read the picture: " + reader.errorString().toStdString());
    }
    if (image.width() > kPhotoMaxSide || image.height() > kPhotoMaxSide) {
        image = image.scaled(kPhotoMaxSide, kPhotoMaxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    if (image.hasAlphaChannel()) {
        // JPEG has no transparency: lay the picture on white rather than black.
        QImage flat(image.size(), QImage::Format_RGB32);
        // A new QImage holds undefined pixels, so it has to be filled before anything is drawn
        // over it.
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
        // Painting has to end before the image is shared with another QImage.
        painter.end();
        image = flat;
    }
    if (!QDir().mkpath(folder)) {
        throw std::runtime_error("cannot create the photos folder");
    }
    // A new name for each copy means a later pick never overwrites an earlier one.
    const QString path =
        QDir(folder).absoluteFilePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".jpg"));
    // QSaveFile writes to a temporary file and puts it at the final path only on commit(), so a
    // failed save leaves no half-written photo there.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || !image.save(&out, "JPEG", kPhotoJpegQuality) || !out.commit()) {
        throw std::runtime_error("cannot write the photo copy");
    }
    return path;
}

PhotoPicker::PhotoPicker(std::shared_ptr<PictureChooser> chooser, std::function<QString()> folder)
    : chooser_(std::move(chooser)), folder_(std::move(folder))
{
}

QCoro::Task<std::optional<QString>> PhotoPicker::pickToFile(PictureSource source)
{
    // The local pointer keeps the chooser alive while the dialog is open. folder_ is read after
    // the wait, so the PhotoPicker itself must still exist then.
    std::shared_ptr<PictureChooser> chooser = chooser_;
    const std::optional<QString> picked = co_await chooser->choosePicture(source);
    if (!picked || picked->isEmpty()) {
        co_return std::nullopt;
    }
    co_return writeShrunkCopy(*picked, folder_());
}

const frame::Provider<PhotoPicker> photoPickerProvider{
    "photoPickerProvider", [](frame::ProviderContainer& c) {
        // The container is captured by pointer and read whenever a dialog opens, so it must
        // outlive the picker.
        frame::ProviderContainer* pc = &c;
        return std::make_unique<PhotoPicker>(std::make_shared<FileDialogPictureChooser>(
            [pc] { return pc->read(frame::localeProvider).state() == QLatin1String("en"); }));
    }};

}  // namespace korvane::members::photos
