/* The exported surface of libvardel.so: C linkage, host strings in the ANSI code page. String
 * results point into buffers owned by the library, valid until the next call of the same export. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VARDEL_EXPORT __attribute__((visibility("default")))

VARDEL_EXPORT void CreateLogEx(const char* folder, int32_t progType, const char* text);
VARDEL_EXPORT void WriteLogEx(const char* folder, int32_t progType, const char* text);
VARDEL_EXPORT uint8_t CopyFileEx(uint64_t unused, const char* logFolder, int32_t progType, const char* source,
                                 const char* destination);
VARDEL_EXPORT uint8_t MakeDir(const char* folder);
VARDEL_EXPORT const char* GetWindowsTempDirEx(void);
VARDEL_EXPORT double StrWidthK(const char* text, const char* fontName);

/* Fills the host's 186-byte configuration record (nine 8-bit text fields) from the settings of
 * appPath's reference database; on failure the record is left as it was and the error shown. */
VARDEL_EXPORT void GetCfgBase(const char* appPath, uint8_t* record);

/* XML reading for the host. A document is known to the host by a 64-bit handle split into two
 * 32-bit halves (low, high); both 0 means no document. */
VARDEL_EXPORT int32_t xmlOpenFile(const char* fileName, int32_t* low, int32_t* high);
VARDEL_EXPORT void xmlCloseFile(int32_t* low, int32_t* high);
VARDEL_EXPORT int32_t xmlSelectNodes(int32_t low, int32_t high, const char* xpath);
VARDEL_EXPORT const char* xmlNodeGetAttribute(int32_t low, int32_t high, int32_t index, const char* name);

/* Project map tables and windows over the host's map application `mapInfo`. CreateTPWindow answers
 * the window identifier, or 0 for an unknown kind or a window that could not be made. */
VARDEL_EXPORT void CreateTab(void* mapInfo, const char* appPath, const char* folder, const char* table,
                             const char* crdSys, const char* version);
VARDEL_EXPORT int32_t CreateTPWindow(void* mapInfo, uint64_t parent, const char* appPath, int32_t kind, int32_t unused);
VARDEL_EXPORT void SetOksWindowStyle(void* mapInfo, const char* appPath, int32_t winId);
/* The window that creates a technical-plan project; answers its folder (with the trailing
 * separator) or "" when the window was cancelled. */
VARDEL_EXPORT const char* CreateDialog(void* mapInfo, uint64_t parent, const char* appPath, const char* version);

/* The signing window "Подпись файлов": signs the files the user picks into file + ".sig". */
VARDEL_EXPORT void SignDialog(uint64_t parent, const char* appPath);

/* The extract viewer "Просмотр КВ или КПТ": shows a registry extract or plan of territory and
 * transfers its objects into the project's cadastral map tables. */
VARDEL_EXPORT void ImportDialog(void* mapInfo, uint64_t parent, int32_t prog, const char* appPath);

/* The window "Информация о техническом плане" of the project `prjPath`: the plan's general data, its
 * customers, documents, geodetic data, coordinate systems and objects. */
VARDEL_EXPORT void InfoDialog(void* mapInfo, uint64_t parent, const char* appPath, const char* prjPath);

/* The export window "Экспорт в XML": writes the technical-plan package of the project `prjPath`. */
VARDEL_EXPORT void TPXmlDialog(void* mapInfo, uint64_t parent, const char* appPath, const char* prjPath);
/* The window "Технический план": builds the printed technical plan from the sections ticked and shows it. */
VARDEL_EXPORT void TPDocDialog(void* mapInfo, uint64_t parent, const char* appPath, const char* prjPath);
/* The window "Декларация объекта недвижимости": the declarant's data and the declaration, shown when built. */
VARDEL_EXPORT void DeclarationDocDialog(void* mapInfo, uint64_t parent, const char* appPath, const char* prjPath);
/* The window "Акт обследования": the survey act's data and documents, and the act, shown when built. */
VARDEL_EXPORT void ActDocDialog(void* mapInfo, uint64_t parent, const char* appPath, const char* prjPath);

/* The sheets window "Список листов" of the map window in front: modeless, one per process.
 * UpdatePapers answers the sheet table changed since the previous call ("" while the sheets
 * window is active or closed); AddPaper lays a sheet centred on the clicked map point. */
VARDEL_EXPORT void ShowPapers(void* mapInfo, uint64_t parent, const char* appPath, int32_t winScale);
VARDEL_EXPORT const char* UpdatePapers(void);
VARDEL_EXPORT void AddPaper(uint64_t unused, double x, double y);
VARDEL_EXPORT void ClosePapers(void);

/* The floor plans window "Управление планами" of the project `prjPath`; planId above 0 selects
 * that plan. */
VARDEL_EXPORT void PlansDialog(void* mapInfo, uint64_t parent, const char* appPath, const char* prjPath,
                               int32_t tpKind, int32_t planId);

#ifdef __cplusplus
}
#endif
