#pragma once

#include <QString>

#include <exception>

// The description of any failure caught at an operation's boundary. what() is read
// as UTF-8, the encoding failures are described in (QString::toStdString).
QString failure_description(const std::exception &failure);

// The text of the exception being handled; call only inside a catch block.
QString current_error_text();
