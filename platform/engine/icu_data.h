#pragma once
// ICU's data as the program carries it (data\icudtl.dat): set once, before Qt or the app
// ask ICU anything, and mapped for the life of the process. Windows only: elsewhere ICU
// reads the system's data.
#include <unicode/udata.h>
#include <unicode/utypes.h>

#include <QFile>
#include <QString>

#include <cstdio>
#include <memory>

namespace korvane::engine {

inline bool loadIcuData(const QString& path)
{
    static QFile* file = nullptr;
    if (file) {
        return true;
    }
    auto data = std::make_unique<QFile>(path);
    if (path.isEmpty() || !data->open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "korvane: cannot read the ICU data %s\n", qPrintable(path));
        return false;
    }
    const uchar* bytes = data->map(0, data->size());
    UErrorCode status = U_ZERO_ERROR;
    if (bytes) {
        udata_setCommonData(bytes, &status);
    }
    if (!bytes || U_FAILURE(status)) {
        std::fprintf(stderr, "korvane: %s is not ICU data (%s)\n", qPrintable(path),
                     bytes ? u_errorName(status) : "cannot map it");
        return false;
    }
    file = data.release();
    return true;
}

}  // namespace korvane::engine
