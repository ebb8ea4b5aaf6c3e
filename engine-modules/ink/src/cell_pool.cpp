// Cell pool: fixed-size cells, alone or in runs, from pages of the engine's memory. Free runs live in the
// cells themselves: the second 16-bit word of each free cell counts the cells to the end of its run, and
// the first word of a run's last cell links the next run (-1 ends the list).
#include "records.h"

namespace ink {
namespace {

int16_t& linkWord(CellPool* pool, CellPage& page, int32_t cell) {
  return *reinterpret_cast<int16_t*>(page.block + size_t{pool->cellSize} * static_cast<uint32_t>(cell));
}
int16_t& remainingWord(CellPool* pool, CellPage& page, int32_t cell) {
  return *reinterpret_cast<int16_t*>(page.block + size_t{pool->cellSize} * static_cast<uint32_t>(cell) + 2);
}

void* cellAddress(CellPool* pool, CellPage& page, int32_t cell) {
  return page.block + size_t{pool->cellSize} * static_cast<uint32_t>(cell);
}

void taken(CellPool* pool, CellPage& page, uint32_t n) {
  page.freeCount = static_cast<int16_t>(page.freeCount - static_cast<int16_t>(n));
  pool->freeCells -= n;
}

void* takeFromFreeList(CellPool* pool, uint32_t pageIndex, uint32_t n) {
  CellPage& page = pool->pages[pageIndex];
  int32_t previousLast = -1;  // last cell of the run before, -1: the page's head
  int32_t best = -1, bestPreviousLast = -1, bestLength = 512;
  auto setLink = [&](int32_t last, int16_t value) {
    if (last < 0)
      page.firstFree = value;
    else
      linkWord(pool, page, last) = value;
  };
  const int32_t perPage = static_cast<int32_t>(pool->cellsPerPage);
  for (int32_t run = page.firstFree; run >= 0 && run < perPage;) {
    const int32_t length = remainingWord(pool, page, run);
    // A run whose length is not positive is passed over through the link of its last cell, when that cell
    // lies in the page; nothing outside the page is read.
    const int32_t last = run + length - 1;
    if (last < 0 || last >= perPage) break;
    const int16_t next = linkWord(pool, page, last);
    if (length <= 0) {
      previousLast = last;
      run = next;
      continue;
    }
    if (length == static_cast<int32_t>(n)) {
      setLink(previousLast, next);
      taken(pool, page, n);
      return cellAddress(pool, page, run);
    }
    if (length >= static_cast<int32_t>(2 * n)) {
      setLink(previousLast, static_cast<int16_t>(run + n));
      taken(pool, page, n);
      return cellAddress(pool, page, run);
    }
    if (length > static_cast<int32_t>(n) && length < bestLength) {
      best = run;
      bestPreviousLast = previousLast;
      bestLength = length;
    }
    previousLast = last;
    run = next;
  }
  if (best < 0) return nullptr;
  setLink(bestPreviousLast, static_cast<int16_t>(best + n));
  taken(pool, page, n);
  return cellAddress(pool, page, best);
}

void* takeFromAnyPage(CellPool* pool, uint32_t n) {
  for (uint32_t k = 0; k < pool->pageCount; ++k) {
    if (k == pool->currentPage) continue;
    CellPage& page = pool->pages[k];
    if (page.freeCount < static_cast<int32_t>(n) || page.firstFree < 0) continue;
    if (void* cells = takeFromFreeList(pool, k, n)) {
      pool->currentPage = k;
      return cells;
    }
  }
  return nullptr;
}

void* takeAtTop(CellPool* pool, uint32_t pageIndex, uint32_t n) {
  CellPage& page = pool->pages[pageIndex];
  void* cells = cellAddress(pool, page, page.top);
  page.top = static_cast<int16_t>(page.top + static_cast<int16_t>(n));
  pool->currentPage = pageIndex;
  return cells;
}

bool growPageArray(Context* context, CellPool* pool, uint32_t needed) {
  return growArray(context, pool->pages, pool->pageCapacity, needed);
}

void* addPage(Context* context, CellPool* pool, uint32_t n) {
  if (!growPageArray(context, pool, pool->pageCount + 1)) return nullptr;
  const uint32_t bytes = pool->cellSize * pool->cellsPerPage;
  auto* block = static_cast<unsigned char*>(services(context)->memory->allocate(context, bytes, 0));
  if (!block) return nullptr;
  uint32_t low = 0, high = pool->pageCount;
  while (low < high) {
    const uint32_t mid = (low + high) / 2;
    if (pool->pages[mid].block < block)
      low = mid + 1;
    else
      high = mid;
  }
  const auto overlaps = [&](uint32_t k) {
    return k < pool->pageCount && block < pool->pages[k].block + bytes && pool->pages[k].block < block + bytes;
  };
  if ((low > 0 && overlaps(low - 1)) || overlaps(low)) {
    release(context, block);
    return nullptr;
  }
  std::memmove(pool->pages + low + 1, pool->pages + low, sizeof(CellPage) * (pool->pageCount - low));
  pool->pages[low] = {block, 0, -1, 0};
  ++pool->pageCount;
  return takeAtTop(pool, low, n);
}

int32_t findPage(CellPool* pool, const void* address) {
  const auto* at = static_cast<const unsigned char*>(address);
  uint32_t low = 0, high = pool->pageCount;
  while (low < high) {
    const uint32_t mid = (low + high) / 2;
    if (pool->pages[mid].block <= at)
      low = mid + 1;
    else
      high = mid;
  }
  if (low == 0) return -1;
  const CellPage& page = pool->pages[low - 1];
  return at < page.block + size_t{pool->cellSize} * pool->cellsPerPage ? static_cast<int32_t>(low - 1) : -1;
}

// The current page (its top, then its runs), then the top of any page, last page first.
void* takeWithoutSearch(CellPool* pool, uint32_t n) {
  const uint32_t perPage = pool->cellsPerPage;
  if (pool->currentPage < pool->pageCount) {
    CellPage& page = pool->pages[pool->currentPage];
    if (page.top + n <= perPage) return takeAtTop(pool, pool->currentPage, n);
    if (page.freeCount >= static_cast<int32_t>(n) && page.firstFree >= 0)
      if (void* cells = takeFromFreeList(pool, pool->currentPage, n)) return cells;
  }
  for (uint32_t k = pool->pageCount; k-- > 0;)
    if (pool->pages[k].top + n <= perPage) return takeAtTop(pool, k, n);
  return nullptr;
}

}  // namespace

void initPool(CellPool* pool, uint32_t cellSize, uint32_t cellsPerPage) {
  *pool = {};
  pool->cellSize = cellSize < 4 ? 4 : cellSize;
  pool->cellsPerPage = cellsPerPage > 32767 ? 32767 : cellsPerPage;
}

void* allocateCells(Context* context, CellPool* pool, uint32_t n) {
  if (n == 0 || n > pool->cellsPerPage) return nullptr;
  if (void* cells = takeWithoutSearch(pool, n)) return cells;
  if (pool->freeCells != 0)
    if (void* cells = takeFromAnyPage(pool, n)) return cells;
  if (pool->freeCells != 0) {
    for (uint32_t k = 0; k < pool->pageCount; ++k) compactPage(pool, k);
    if (void* cells = takeWithoutSearch(pool, n)) return cells;
    if (void* cells = takeFromAnyPage(pool, n)) return cells;
  }
  return addPage(context, pool, n);
}

void freeCells(CellPool* pool, void* address, uint32_t n) {
  const int32_t index = address && n ? findPage(pool, address) : -1;
  if (index < 0) return;
  CellPage& page = pool->pages[index];
  const size_t offset = static_cast<size_t>(static_cast<unsigned char*>(address) - page.block);
  if (offset % pool->cellSize) return;
  const int32_t cell = static_cast<int32_t>(offset / pool->cellSize);
  if (cell + static_cast<int32_t>(n) > page.top) return;
  if (cell + static_cast<int32_t>(n) == page.top) {
    page.top = static_cast<int16_t>(cell);
    return;
  }
  for (uint32_t k = 0; k < n; ++k) remainingWord(pool, page, cell + static_cast<int32_t>(k)) = static_cast<int16_t>(n - k);
  linkWord(pool, page, cell + static_cast<int32_t>(n) - 1) = page.firstFree;
  page.firstFree = static_cast<int16_t>(cell);
  page.freeCount = static_cast<int16_t>(page.freeCount + static_cast<int16_t>(n));
  pool->freeCells += n;
}

void compactPage(CellPool* pool, uint32_t index) {
  CellPage& page = pool->pages[index];
  if (page.freeCount == 0) return;
  if (page.freeCount == page.top) {
    pool->freeCells -= static_cast<uint32_t>(page.top);
    page.top = 0;
    page.firstFree = -1;
    page.freeCount = 0;
    return;
  }
  // Sort the runs by position (insertion into a list ordered through the runs' own link words).
  int32_t sorted = -1;
  for (int32_t run = page.firstFree; run >= 0;) {
    const int32_t next = linkWord(pool, page, run + remainingWord(pool, page, run) - 1);
    int32_t before = -1;
    for (int32_t at = sorted; at >= 0 && at < run;) {
      before = at;
      at = linkWord(pool, page, at + remainingWord(pool, page, at) - 1);
    }
    const int32_t runLast = run + remainingWord(pool, page, run) - 1;
    if (before < 0) {
      linkWord(pool, page, runLast) = static_cast<int16_t>(sorted);
      sorted = run;
    } else {
      const int32_t beforeLast = before + remainingWord(pool, page, before) - 1;
      linkWord(pool, page, runLast) = linkWord(pool, page, beforeLast);
      linkWord(pool, page, beforeLast) = static_cast<int16_t>(run);
    }
    run = next;
  }
  // Merge runs that touch, keeping each cell's count to the end of its run right.
  for (int32_t run = sorted; run >= 0;) {
    int32_t length = remainingWord(pool, page, run);
    int32_t next = linkWord(pool, page, run + length - 1);
    while (next == run + length) {
      const int32_t nextLength = remainingWord(pool, page, next);
      const int32_t following = linkWord(pool, page, next + nextLength - 1);
      for (int32_t k = 0; k < length; ++k) remainingWord(pool, page, run + k) = static_cast<int16_t>(length + nextLength - k);
      length += nextLength;
      linkWord(pool, page, run + length - 1) = static_cast<int16_t>(following);
      next = following;
    }
    run = next;
  }
  page.firstFree = static_cast<int16_t>(sorted);
  // A last run that ends at top gives its cells back to the top.
  int32_t previousLast = -1;
  for (int32_t run = sorted; run >= 0;) {
    const int32_t length = remainingWord(pool, page, run);
    const int32_t next = linkWord(pool, page, run + length - 1);
    if (next < 0 && run + length == page.top) {
      page.top = static_cast<int16_t>(run);
      page.freeCount = static_cast<int16_t>(page.freeCount - length);
      pool->freeCells -= static_cast<uint32_t>(length);
      if (previousLast < 0)
        page.firstFree = -1;
      else
        linkWord(pool, page, previousLast) = -1;
      break;
    }
    previousLast = run + length - 1;
    run = next;
  }
}

void resetPool(Context* context, CellPool* pool) {
  if (pool->pageCount > 9) {
    destroyPool(context, pool);
    const uint32_t cellSize = pool->cellSize, perPage = pool->cellsPerPage;
    initPool(pool, cellSize, perPage);
    return;
  }
  for (uint32_t k = 0; k < pool->pageCount; ++k) pool->pages[k] = {pool->pages[k].block, 0, -1, 0};
  pool->currentPage = 0;
  pool->freeCells = 0;
}

void destroyPool(Context* context, CellPool* pool) {
  for (uint32_t k = 0; k < pool->pageCount; ++k) release(context, pool->pages[k].block);
  release(context, pool->pages);
  pool->pages = nullptr;
  pool->pageCount = pool->pageCapacity = pool->currentPage = pool->freeCells = 0;
}

}  // namespace ink
