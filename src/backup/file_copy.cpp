#include "file_copy.h"

#include <stdexcept>

void copy_file_with_metadata(const QString &source, const QString &target)
{
    Q_UNUSED(source);
    Q_UNUSED(target);
    throw std::runtime_error("not yet available");
}
