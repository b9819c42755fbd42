#pragma once

// The project's map tables that the module writes and reads by name (the layers of the project's map;
// their columns are listed where the tables are made, in the map templates of the application folder).
namespace vardel {

inline constexpr const char* kMapObjects = "ОКС";                   // contours of objects and premises, marks
inline constexpr const char* kMapObjectPoints = "ОКС_точки";        // their characteristic points
inline constexpr const char* kMapParts = "ОКС_части";               // contours of parts
inline constexpr const char* kMapPartPoints = "ОКС_части_точки";    // their characteristic points
inline constexpr const char* kMapBlocks = "ГКН_Кварталы";           // cadastral blocks from the extracts
inline constexpr const char* kMapParcels = "ГКН_Участки";           // land parcels from the extracts


// Values of the contour tables' columns that statements select by.
inline constexpr const char* kFormedContour = "обр";     // Тип_контура: a contour being formed
inline constexpr const char* kExistingContour = "сущ";   // Тип_контура: an existing contour
inline constexpr const char* kSpecialMarkKind = "МЕТ";   // Тип_ОН: a special mark of a car-parking space
} // namespace vardel
