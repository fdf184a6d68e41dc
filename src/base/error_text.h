#pragma once

#include <QString>

// The text of the exception being handled; call only inside a catch block.
QString current_error_text();
