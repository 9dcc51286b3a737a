#include "kit/services/calendar_readers.h"

#include "kit/services/kit_values.h"

namespace orrinvel {

CalendarReader::CalendarReader(std::string_view label) : queue_(kit::makeOwnedQueue(label)) {}

// The queue's worker is joined here; work still queued is dropped with it.
CalendarReader::~CalendarReader() = default;

CalendarAgendaReader::CalendarAgendaReader() : CalendarReader(kit::queueLabel::calendarAgenda) {}

CalendarMonthReader::CalendarMonthReader() : CalendarReader(kit::queueLabel::calendarMonth) {}

}  // namespace orrinvel
