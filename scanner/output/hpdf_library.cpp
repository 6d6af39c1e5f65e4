// libharu, loaded when a PDF is first written rather than at start (see
// scanner/image/leptonica_library.cpp for the way): only PDF output needs it.
// A function used for the first time needs its line here. Without the
// library each call fails as libharu reports errors: a null handle, or
// HPDF_INVALID_DOCUMENT for a status.
#include <hpdf.h>

#include "platform/loaded_library.h"

ORVO_LOADED_LIBRARY(Haru, "libhpdf-2.3.0.so")

#define FORWARD(type, name, params, args, failed) ORVO_LOADED_FUNCTION(Haru, type, name, params, args, failed)
#define FORWARD_VOID(name, params, args) ORVO_LOADED_VOID_FUNCTION(Haru, name, params, args)

FORWARD(HPDF_Page, HPDF_AddPage, (HPDF_Doc pdf), (pdf), nullptr)
FORWARD_VOID(HPDF_Free, (HPDF_Doc pdf), (pdf))
FORWARD(HPDF_UINT, HPDF_Image_GetHeight, (HPDF_Image image), (image), 0)
FORWARD(HPDF_UINT, HPDF_Image_GetWidth, (HPDF_Image image), (image), 0)
FORWARD(HPDF_Image, HPDF_LoadJpegImageFromFile, (HPDF_Doc pdf, const char* filename), (pdf, filename), nullptr)
FORWARD(HPDF_Doc, HPDF_NewEx, (HPDF_Error_Handler user_error_fn, HPDF_Alloc_Func user_alloc_fn, HPDF_Free_Func user_free_fn, HPDF_UINT mem_pool_buf_size, void* user_data), (user_error_fn, user_alloc_fn, user_free_fn, mem_pool_buf_size, user_data), nullptr)
FORWARD(HPDF_STATUS, HPDF_Page_Concat, (HPDF_Page page, HPDF_REAL a, HPDF_REAL b, HPDF_REAL c, HPDF_REAL d, HPDF_REAL x, HPDF_REAL y), (page, a, b, c, d, x, y), HPDF_INVALID_DOCUMENT)
FORWARD(HPDF_STATUS, HPDF_Page_DrawImage, (HPDF_Page page, HPDF_Image image, HPDF_REAL x, HPDF_REAL y, HPDF_REAL width, HPDF_REAL height), (page, image, x, y, width, height), HPDF_INVALID_DOCUMENT)
FORWARD(HPDF_REAL, HPDF_Page_GetHeight, (HPDF_Page page), (page), 0)
FORWARD(HPDF_REAL, HPDF_Page_GetWidth, (HPDF_Page page), (page), 0)
FORWARD(HPDF_STATUS, HPDF_Page_SetSize, (HPDF_Page page, HPDF_PageSizes size, HPDF_PageDirection direction), (page, size, direction), HPDF_INVALID_DOCUMENT)
FORWARD_VOID(HPDF_ResetError, (HPDF_Doc pdf), (pdf))
FORWARD(HPDF_STATUS, HPDF_SaveToFile, (HPDF_Doc pdf, const char* file_name), (pdf, file_name), HPDF_INVALID_DOCUMENT)
FORWARD(HPDF_STATUS, HPDF_SetCompressionMode, (HPDF_Doc pdf, HPDF_UINT mode), (pdf, mode), HPDF_INVALID_DOCUMENT)
FORWARD(HPDF_STATUS, HPDF_SetPageMode, (HPDF_Doc pdf, HPDF_PageMode mode), (pdf, mode), HPDF_INVALID_DOCUMENT)
