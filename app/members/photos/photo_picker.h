#pragma once
// Picking a member photo: the platform's picture chooser, then a small JPEG copy in the
// documents folder's "members" folder. The picked file itself is never changed.
#include "app/frame/provider.h"

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace korvane::members::photos {

enum class PictureSource { gallery, camera };

inline constexpr int kPhotoMaxSide = 480;
inline constexpr int kPhotoJpegQuality = 70;

// Asks the user for one picture; none when nothing was chosen.
class PictureChooser {
public:
    virtual ~PictureChooser() = default;
    virtual QCoro::Task<std::optional<QString>> choosePicture(PictureSource source) = 0;
};

// On this desktop: the host's file-open dialog, limited to pictures, titled in the
// desk's language (`english`; Arabic without it).
class FileDialogPictureChooser : public PictureChooser {
public:
    explicit FileDialogPictureChooser(std::function<bool()> english = {});
    QCoro::Task<std::optional<QString>> choosePicture(PictureSource source) override;

private:
    std::function<bool()> english_;
};

// "members" inside the documents folder.
QString pickedPhotosFolder();

// Reads `source`, shrinks it to fit kPhotoMaxSide (aspect kept, never enlarged) and
// writes it as JPEG into `folder` under a new UUID + ".jpg". Throws when the picture
// cannot be read or the copy cannot be written.
QString writeShrunkCopy(const QString& source, const QString& folder);

class PhotoPicker {
public:
    PhotoPicker(std::shared_ptr<PictureChooser> chooser, std::function<QString()> folder = pickedPhotosFolder);
    // The path of the copy, or none when the user picked nothing. Failures reach the caller.
    QCoro::Task<std::optional<QString>> pickToFile(PictureSource source);

private:
    std::shared_ptr<PictureChooser> chooser_;
    std::function<QString()> folder_;
};

extern const frame::Provider<PhotoPicker> photoPickerProvider;

}  // namespace korvane::members::photos
