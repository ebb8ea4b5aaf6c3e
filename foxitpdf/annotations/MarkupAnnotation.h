#pragma once
// Annotations that the reader makes in a page, and their removal by markup id.
#include "pdfsdk/pdfsdk.h"

#include <QString>

class MarkupAnnotation
{
public:
    virtual ~MarkupAnnotation() = default;

    // Removes every annotation of the page whose unique ID is one of the comma-separated
    // ids (an empty part matches an annotation without ID); true when any went.
    static bool removeAnnotation(pdfsdk::PDFPage &page, const QString &ids);
};
