// What the queue window shows for the queue's progress, as UTF-8 text,
// without Qt, so that it can be tested alone.
#pragma once

#include <string>
#include <vector>

#include "queue/download_queue.h"

// The cells of one row: one row an item.
struct QueueCells {
  std::string name;      // the file name, without its folder
  std::string size;      // "3.0 MiB / 8.0 MiB", or what arrived while the size is unknown
  int percent = 0;       // 0 to 100; 0 while the size is unknown
  std::string speed;     // "1.0 MiB/s"; empty unless running
  std::string timeLeft;  // "0:07"; empty unless running with a known size
  std::string state;     // "等待", "下载中", "完成", "失败：" and FailureCauseText, "已取消", "已暂停"
};

// The column headings, in order.
std::vector<std::string> QueueHeadings();

QueueCells CellsOf(const ItemProgress& item, bool paused);

// Why an item failed, as the window says it: "HTTP 404", "连接被拒绝",
// "连接超时", "磁盘空间不足", ...
std::string FailureCauseText(const TransferFailure& failure);

// One line about the whole queue: files done and failed, bytes, speed, time left.
std::string QueueSummary(const QueueProgress& progress);
