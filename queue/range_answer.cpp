/*
 * Turns the parsed head of one range's answer into decisions for its item: whether body bytes may
 * be written, and what the item now knows about the file. The fit and size come from
 * CheckAnswerHead, comparisons with earlier bytes from FinishedFileMatches and FileChanged, and a
 * whole-file answer is handled by StartOverWhole.
 */
#include "queue/range_answer.h"

#include "queue/answer_head.h"
#include "queue/range_plan.h"

bool CheckRangeAnswer(QueueItem& item, QueueTransfer& transfer, QueueDisk& disk) {
  Range& range = item.ranges[transfer.range];
  const long status = AnswerStatus(transfer);
  if (!transfer.head.contentType.empty()) item.contentType = transfer.head.contentType;
  const AnswerCheck check = CheckAnswerHead(status, transfer.head, range.start + range.got);
  transfer.answerTotal = check.total;
  // The finished-file comparison comes before the switch, so a match stops a range answer or a
  // whole-file answer alike; it is skipped for a wrong range and once finishedChecked is set.
  if (check.fit != AnswerFit::kWrongRange && !item.finishedChecked && !item.request.finished.empty() &&
      FinishedFileMatches(item, disk, transfer.head, check.total)) {
    transfer.sameAsFinished = true;
    return false;
  }
  switch (check.fit) {
    case AnswerFit::kWrongRange:
      transfer.wrongRange = true;
      return false;
    case AnswerFit::kRange:
      if (FileChanged(item, transfer.head, check.total)) {
        transfer.changed = true;
        return false;
      }
      item.rangesHonoured = true;
      if (check.total >= 0 && item.total < 0) item.total = check.total;
      // A range opened as "START-" takes its end from the total, e.g. total 1000 gives end 999.
      if (range.end < 0 && item.total >= 0) range.end = item.total - 1;
      return true;
    case AnswerFit::kWhole:
      // The whole file from its first byte: every range but this one goes.
      item.rangesHonoured = false;
      if (StartOverWhole(item.ranges, transfer.range, check.total)) ++item.restarts;
      item.total = check.total;
      item.etag = transfer.head.etag;
      item.lastModified = transfer.head.lastModified;
      return true;
  }
  return true;
}

