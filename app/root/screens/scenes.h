#pragma once
// What the screen renderings show: every location of the app as a role that may open
// it, the shell of each role, the sign-out sheet and the check-in desk at work. Both
// korvane-screens and the mirror test render from this one list.
#include "app/frame/session_state.h"

#include <QList>
#include <QSize>
#include <QString>

#include <optional>

namespace korvane::root::screens {

// The state the guard needs to let a location through, and what is done on screen
// before the picture is taken.
struct Profile {
    std::optional<frame::UserRole> role = frame::UserRole::owner;
    bool mustChangePassword = false;
    bool bootstrapDone = true;
    bool onboardingSeen = true;
    bool updateRequired = false;
    bool updateAvailable = false;  // a newer version offered: the update banner shows
    bool databaseFails = false;
    bool easternDigits = false;  // figures in Arabic-Indic digits
    int signOutCount = -1;       // >= 0: the sign-out sheet open with that many unsent operations
    QString typed;               // typed into the window then Enter (the barcode reader's keys)
    QString clicked;             // object name of an item clicked once the screen shows
    QString shown;               // object name of an item brought to the top of its page, after the clicks
    bool atEnd = false;          // the page scrolled to its end, after the clicks
    QString snackAr, snackEn;    // a snack bar shown last, in the sample gym's language
};

enum class SceneTheme { dark, light };

struct Scene {
    QString name;  // the first part of the file names
    QString location;
    Profile profile;
    QList<QSize> sizes;
    QList<SceneTheme> themes;
};

// One picture: a scene in one language, theme and size.
struct Shot {
    Scene scene;
    bool arabic = true;
    SceneTheme theme = SceneTheme::dark;
    QSize size;
    // The sample gym: the Arabic one in Arabic shots, the Latin one in English shots,
    // unless set (the mirror test shows both languages the same gym).
    std::optional<bool> arabicGym;

    // "<scene>_<lang>_<theme>_<width>", e.g. "members-17-edit_ar_light_600".
    QString stem() const;
};

QList<Scene> screenScenes();

// Every shot of every scene: Arabic then English, in each theme and size.
QList<Shot> screenShots();

// Window sizes: the default wide one, the desk's smaller landscape and the narrow one.
inline constexpr QSize wideSize{1280, 800};
inline constexpr QSize deskLandscapeSize{1024, 768};
inline constexpr QSize narrowSize{600, 900};

}  // namespace korvane::root::screens
