#pragma once
// The readers behind the calendar agenda and the month grid. Each reader owns a serial
// utility queue of its own, made with the reader, on which its blocking reads of the
// calendar store run; the store itself is opened only by the first read. The agenda and
// the month events each make one reader as the initial value of their `reader`.
// Made and dropped on the main thread; the queue runs work anywhere.

#include <memory>
#include <string_view>

#include "platform/dispatch.h"

namespace orrinvel {

class CalendarReader {
  public:
    CalendarReader(const CalendarReader&) = delete;
    CalendarReader& operator=(const CalendarReader&) = delete;

    platform::SerialQueue& queue() const { return *queue_; }
    // Whether the calendar store is open; no read has opened it yet.
    bool hasEventStore() const { return hasEventStore_; }

  protected:
    explicit CalendarReader(std::string_view label);
    ~CalendarReader();

  private:
    std::unique_ptr<platform::SerialQueue> queue_;
    bool hasEventStore_ = false;
};

// The agenda's reader, on "app.quennorbask.kit.calendar-agenda".
class CalendarAgendaReader final : public CalendarReader {
  public:
    CalendarAgendaReader();
};

// The month grid's reader, on "app.quennorbask.kit.calendar-month".
class CalendarMonthReader final : public CalendarReader {
  public:
    CalendarMonthReader();
};

}  // namespace orrinvel
