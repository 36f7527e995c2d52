// The "PDF file" destination: each document becomes a PDF file of its own
// in the user's documents folder, under a name that no existing file has.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/print/pdf_sheet.h"
#include "app/print/printer_target.h"

// The user's documents folder: XDG_DOCUMENTS_DIR from the user-dirs.dirs
// file of the configuration folder ($XDG_CONFIG_HOME, else ~/.config), else
// ~/Documents.
std::string DocumentsFolder();

// Writes bytes to a new file in folder named "<stem>.pdf", or
// "<stem> (2).pdf", "<stem> (3).pdf", ... for the first name no file has;
// never replaces or follows an existing file. Creates the folder when it is
// missing. Returns the path, or empty with error set.
std::string WriteNewPdf(const std::string& folder, const std::string& stem,
                        const std::vector<unsigned char>& bytes, std::string& error);

// The sheet of the "PDF file" destination: A4 at 300 dots per inch, the
// whole sheet printable.
TSheetGeometry PdfFileSheet();

// A target that writes each document into folder (DocumentsFolder() when
// empty, looked up at each document) with the stem "Quillet page".
std::unique_ptr<TPrintTargetBase> MakePdfFileTarget(const std::string& folder = "");
