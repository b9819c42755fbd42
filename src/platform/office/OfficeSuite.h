#pragma once

namespace vardel::office {

// True when the office suite runs with windows of its own (a document open before the user),
// as opposed to a headless converter started by the module.
bool IsDocumentWindowOpen();

} // namespace vardel::office
