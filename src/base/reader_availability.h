#pragma once

// Whether each document reader can be used. Fixed once at start-up by
// detect_document_readers(); tests may turn one off to see the missing-reader notes.
extern bool XLSX_AVAILABLE;
extern bool DOCX_AVAILABLE;
extern bool PPTX_AVAILABLE;

void detect_document_readers();
