// The WhatsApp link's QR code as a data URL.
#include "fuzz/targets/fuzz_support.h"

#include "app/settings/data/whatsapp_link.h"

using namespace korvane;

KORVANE_FUZZ_TARGET(qr_data_url)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<QByteArray> bytes = settings::decodeQrDataUrl(text);
    if (!bytes || bytes->isEmpty()) return 0;
    // What decodes is the payload: written as a data URL again it decodes the same.
    const QString again = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes->toBase64());
    fuzz::require(settings::decodeQrDataUrl(again) == bytes, QStringLiteral("decoded bytes do not decode again"));
    return 0;
}
