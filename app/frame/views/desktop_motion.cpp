// Kept out of the unity batches and free of Qt headers: GIO's headers use "signals" as a
// plain name, which Qt's keyword macro would rewrite.
#include "app/frame/views/desktop_motion.h"

#if defined(_WIN32)
#include <windows.h>
#elif defined(KORVANE_HAVE_GIO)
#include <gio/gio.h>
#endif

namespace korvane::frame {

bool desktopDisablesAnimations()
{
#if defined(_WIN32)
    BOOL enabled = TRUE;
    if (!SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &enabled, 0)) return false;
    return !enabled;
#elif defined(KORVANE_HAVE_GIO)
    // Looked up first: asking GSettings for a schema that is not installed aborts.
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source) return false;
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE);
    if (!schema) return false;
    bool disabled = false;
    if (g_settings_schema_has_key(schema, "enable-animations")) {
        GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
        disabled = !g_settings_get_boolean(settings, "enable-animations");
        g_object_unref(settings);
    }
    g_settings_schema_unref(schema);
    return disabled;
#else
    return false;
#endif
}

}  // namespace korvane::frame
