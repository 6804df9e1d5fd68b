#include "image/imagetext.h"

#include "image/events.h"

namespace Ravik2 {

// Until the shared UI text loader is in place the image code carries the English texts of
// the ids it uses.
std::string ImageText(int id) {
    switch (id) {
        case IDS_INPUTS_EXCEEDED:
            return "Fail to download. Number of inputs can not exceeded %d.";
        case IDS_INVALID_MASTER:
            return "Invalid master";
        case IDS_BADGES_EXCEEDED:
        case IDS_EXPIRY_EXCEEDED:
            return "Fail to bulid image. Number of badges can't exceed 5000.";
        default:
            break;
    }
    for (const EventText& e : EventNameTable())
        if (e.stringId == id) return e.english;
    for (const EventText& e : EventDataTable())
        if (e.stringId == id) return e.english;
    return {};
}

}  // namespace Ravik2
