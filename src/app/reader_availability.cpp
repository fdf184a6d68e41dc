#include "reader_availability.h"

bool XLSX_AVAILABLE = false;
bool DOCX_AVAILABLE = false;
bool PPTX_AVAILABLE = false;

void detect_document_readers()
{
    // The readers are not built yet.
    XLSX_AVAILABLE = false;
    DOCX_AVAILABLE = false;
    PPTX_AVAILABLE = false;
}
