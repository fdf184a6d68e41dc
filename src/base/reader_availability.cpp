#include "base/reader_availability.h"

bool XLSX_AVAILABLE = false;
bool DOCX_AVAILABLE = false;
bool PPTX_AVAILABLE = false;

void detect_document_readers()
{
    // The three readers are built into the program, so they are always there.
    XLSX_AVAILABLE = true;
    DOCX_AVAILABLE = true;
    PPTX_AVAILABLE = true;
}
