// Leptonica, loaded the first time a page is made, read or drawn rather than
// at start: it and the codecs it pulls in (GIF, WebP, OpenJPEG, TIFF) would
// otherwise be loaded and relocated before the first window, and a run that
// never holds a page needs none of them.
//
// The program is not linked with the library: each function it calls is
// defined here and calls the library's (platform/loaded_library.h). A
// function imbrel uses for the first time needs its line here (the link
// fails without it). Without the library every call fails as Leptonica
// reports errors: a null result, or 1 for a status.
#include <leptonica/allheaders.h>

#include "platform/loaded_library.h"

ORVO_LOADED_LIBRARY(Leptonica, "liblept.so.5")

#define FORWARD(type, name, params, args, failed) ORVO_LOADED_FUNCTION(Leptonica, type, name, params, args, failed)
#define FORWARD_VOID(name, params, args) ORVO_LOADED_VOID_FUNCTION(Leptonica, name, params, args)

FORWARD(L_BMF*, bmfCreate, (const char* dir, l_int32 fontsize), (dir, fontsize), nullptr)
FORWARD_VOID(bmfDestroy, (L_BMF** pbmf), (pbmf))
FORWARD(l_ok, bmfGetBaseline, (L_BMF* bmf, char chr, l_int32* pbaseline), (bmf, chr, pbaseline), 1)
FORWARD(l_ok, bmfGetStringWidth, (L_BMF* bmf, const char* textstr, l_int32* pw), (bmf, textstr, pw), 1)
FORWARD(BOX*, boxCreate, (l_int32 x, l_int32 y, l_int32 w, l_int32 h), (x, y, w, h), nullptr)
FORWARD_VOID(boxDestroy, (BOX** pbox), (pbox))
FORWARD_VOID(lept_free, (void* ptr), (ptr))
FORWARD(l_ok, numaAddNumber, (NUMA* na, l_float32 val), (na, val), 1)
FORWARD(NUMA*, numaCreate, (l_int32 n), (n), nullptr)
FORWARD_VOID(numaDestroy, (NUMA** pna), (pna))
FORWARD(l_ok, pixClearAll, (PIX* pix), (pix), 1)
FORWARD(l_ok, pixClearInRect, (PIX* pix, BOX* box), (pix, box), 1)
FORWARD(PIX*, pixClipRectangle, (PIX* pixs, BOX* box, BOX** pboxc), (pixs, box, pboxc), nullptr)
FORWARD(PIX*, pixConvert1To8, (PIX* pixd, PIX* pixs, l_uint8 val0, l_uint8 val1), (pixd, pixs, val0, val1), nullptr)
FORWARD(PIX*, pixConvertTo32, (PIX* pixs), (pixs), nullptr)
FORWARD(PIX*, pixConvertTo8, (PIX* pixs, l_int32 cmapflag), (pixs, cmapflag), nullptr)
FORWARD(PIX*, pixCreate, (l_int32 width, l_int32 height, l_int32 depth), (width, height, depth), nullptr)
FORWARD(PIX*, pixCreateNoInit, (l_int32 width, l_int32 height, l_int32 depth), (width, height, depth), nullptr)
FORWARD(PIX*, pixCreateTemplateNoInit, (const PIX* pixs), (pixs), nullptr)
FORWARD_VOID(pixDestroy, (PIX** ppix), (ppix))
FORWARD(l_ok, pixEqual, (PIX* pix1, PIX* pix2, l_int32* psame), (pix1, pix2, psame), 1)
FORWARD(PIXCMAP*, pixGetColormap, (PIX* pix), (pix), nullptr)
FORWARD(l_uint32*, pixGetData, (PIX* pix), (pix), nullptr)
FORWARD(l_int32, pixGetDepth, (const PIX* pix), (pix), 0)
FORWARD(l_int32, pixGetHeight, (const PIX* pix), (pix), 0)
FORWARD(l_ok, pixGetPixel, (PIX* pix, l_int32 x, l_int32 y, l_uint32* pval), (pix, x, y, pval), 1)
FORWARD(char*, pixGetText, (PIX* pix), (pix), nullptr)
FORWARD(l_int32, pixGetWidth, (const PIX* pix), (pix), 0)
FORWARD(l_int32, pixGetWpl, (const PIX* pix), (pix), 0)
FORWARD(l_int32, pixGetXRes, (const PIX* pix), (pix), 0)
FORWARD(l_int32, pixGetYRes, (const PIX* pix), (pix), 0)
FORWARD(l_ok, pixRasterop, (PIX* pixd, l_int32 dx, l_int32 dy, l_int32 dw, l_int32 dh, l_int32 op, PIX* pixs, l_int32 sx, l_int32 sy), (pixd, dx, dy, dw, dh, op, pixs, sx, sy), 1)
FORWARD(l_ok, pixReadHeaderMem, (const l_uint8* data, size_t size, l_int32* pformat, l_int32* pw, l_int32* ph, l_int32* pbps, l_int32* pspp, l_int32* piscmap), (data, size, pformat, pw, ph, pbps, pspp, piscmap), 1)
FORWARD(PIX*, pixReadMem, (const l_uint8* data, size_t size), (data, size), nullptr)
FORWARD(PIX*, pixRemoveColormap, (PIX* pixs, l_int32 type), (pixs, type), nullptr)
FORWARD(PIX*, pixRotate90, (PIX* pixs, l_int32 direction), (pixs, direction), nullptr)
FORWARD(PIX*, pixScaleToSize, (PIX* pixs, l_int32 wd, l_int32 hd), (pixs, wd, hd), nullptr)
FORWARD(l_ok, pixSetAll, (PIX* pix), (pix), 1)
FORWARD(l_int32, pixSetInputFormat, (PIX* pix, l_int32 informat), (pix, informat), 1)
FORWARD(l_ok, pixSetInRect, (PIX* pix, BOX* box), (pix, box), 1)
FORWARD(l_ok, pixSetPixel, (PIX* pix, l_int32 x, l_int32 y, l_uint32 val), (pix, x, y, val), 1)
FORWARD(l_ok, pixSetResolution, (PIX* pix, l_int32 xres, l_int32 yres), (pix, xres, yres), 1)
FORWARD(l_int32, pixSetSpp, (PIX* pix, l_int32 spp), (pix, spp), 1)
FORWARD(l_ok, pixSetText, (PIX* pix, const char* textstring), (pix, textstring), 1)
FORWARD(l_ok, pixSetTextline, (PIX* pixs, L_BMF* bmf, const char* textstr, l_uint32 val, l_int32 x0, l_int32 y0, l_int32* pwidth, l_int32* poverflow), (pixs, bmf, textstr, val, x0, y0, pwidth, poverflow), 1)
FORWARD(l_int32, pixTRCMap, (PIX* pixs, PIX* pixm, NUMA* na), (pixs, pixm, na), 1)
FORWARD(l_ok, pixWriteMemJpeg, (l_uint8** pdata, size_t* psize, PIX* pix, l_int32 quality, l_int32 progressive), (pdata, psize, pix, quality, progressive), 1)
FORWARD(l_ok, pixWriteMemPng, (l_uint8** pfiledata, size_t* pfilesize, PIX* pix, l_float32 gamma), (pfiledata, pfilesize, pix, gamma), 1)
FORWARD(l_ok, pixWriteMemPnm, (l_uint8** pdata, size_t* psize, PIX* pix), (pdata, psize, pix), 1)
FORWARD(l_int32, setMsgSeverity, (l_int32 newsev), (newsev), 0)
