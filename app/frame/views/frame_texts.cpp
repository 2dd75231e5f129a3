/*
 * Hands QML the shared labels in the theme's language. Each getter asks Theme for the language
 * when called and keeps no copy, so passing themeChanged on as changed is enough to make bindings
 * read the new text.
 */
#include "app/frame/views/frame_texts.h"

#include "app/frame/texts.h"
#include "app/frame/views/theme.h"

#include <QJSEngine>

namespace korvane::frame {

namespace {
constexpr AppText closeText{"إغلاق", "Close"};

bool english()
{
    return !Theme::instance()->arabic();
}
}  // namespace

FrameTexts::FrameTexts()
{
    connect(Theme::instance(), &Theme::themeChanged, this, &FrameTexts::changed);
}

FrameTexts* FrameTexts::instance()
{
    static FrameTexts* texts = new FrameTexts;
    return texts;
}

FrameTexts* FrameTexts::create(QQmlEngine*, QJSEngine*)
{
    FrameTexts* t = instance();
    // C++ keeps this one object for the whole run, so the QML engine must not delete it.
    QJSEngine::setObjectOwnership(t, QJSEngine::CppOwnership);
    return t;
}

QString FrameTexts::back() const
{
    return texts::back.pick(english());
}
QString FrameTexts::close() const
{
    return closeText.pick(english());
}
QString FrameTexts::showPassword() const
{
    return texts::showPassword.pick(english());
}
QString FrameTexts::hidePassword() const
{
    return texts::hidePassword.pick(english());
}
QString FrameTexts::signOut() const
{
    return texts::signOut.pick(english());
}

}  // namespace korvane::frame
