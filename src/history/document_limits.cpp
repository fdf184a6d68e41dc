/*
 * Words byte limits exactly: 1.5 MiB reads "1572864 bytes", never rounded.
 */
#include "history/document_limits.h"

QString byte_limit_text(qint64 bytes)
{
    if (bytes % (qint64(1) << 20) == 0)
        return QString::number(bytes >> 20) + " MiB";
    return QString::number(bytes) + " bytes";
}
