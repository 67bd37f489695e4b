// The one list type of the framework: a count and a block of exactly that
// many elements. Every change reallocates to the new exact size; the lists
// it holds are short. bRawCopy chooses how elements move between blocks:
// true copies bytes (plain records, text buffers, pointers), false copies
// by assignment so that elements owning memory are duplicated properly.
// An array of pointers never deletes what they point to.
#pragma once

#include <cassert>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

template <class T, bool bRawCopy = true>
class VlxArray {
 public:
  VlxArray() = default;
  VlxArray(const VlxArray& other) { *this = other; }
  virtual ~VlxArray() { Clear(); }

  std::uint32_t GetCount() const { return m_count; }
  T* GetData() { return m_data; }
  const T* GetData() const { return m_data; }

  // Unchecked in release builds: i must be below GetCount().
  T& operator[](std::uint32_t i) {
    assert(i < m_count);
    return m_data[i];
  }
  const T& operator[](std::uint32_t i) const {
    assert(i < m_count);
    return m_data[i];
  }

  // Appends a copy of value; returns its index (the count before the call).
  std::uint32_t Add(const T& value) { return InsertAt(m_count, value); }

  // Inserts value at index (0..count); returns the count before the call.
  std::uint32_t InsertAt(std::uint32_t index, const T& value) {
    assert(index <= m_count);
    if (m_count == UINT32_MAX) throw std::bad_alloc();
    const std::uint32_t old = m_count;
    T copy = value;  // value may live inside the old block
    T* block = new T[std::size_t(old) + 1];
    Move(block, m_data, index);
    Move(block + index + 1, m_data + index, old - index);
    block[index] = copy;
    delete[] m_data;
    m_data = block;
    m_count = old + 1;
    return old;
  }

  // Removes element index (below count); returns a copy of it.
  T RemoveAt(std::uint32_t index) {
    assert(index < m_count);
    T removed = m_data[index];
    if (m_count == 1) {
      Clear();
      return removed;
    }
    T* block = new T[std::size_t(m_count) - 1];
    Move(block, m_data, index);
    Move(block + index, m_data + index + 1, m_count - index - 1);
    delete[] m_data;
    m_data = block;
    --m_count;
    return removed;
  }

  // Removes the first element equal to value, if any; returns value.
  T Remove(const T& value) {
    T copy = value;
    for (std::uint32_t i = 0; i < m_count; ++i) {
      if (m_data[i] == copy) {
        RemoveAt(i);
        break;
      }
    }
    return copy;
  }

  void Clear() {
    delete[] m_data;
    m_data = nullptr;
    m_count = 0;
  }

  VlxArray& operator=(const VlxArray& other) {
    if (this == &other) return *this;
    Clear();
    if (other.m_count != 0) {
      m_data = new T[other.m_count];
      Move(m_data, other.m_data, other.m_count);
      m_count = other.m_count;
    }
    return *this;
  }

 private:
  static void Move(T* to, const T* from, std::uint32_t n) {
    if (n == 0) return;
    if constexpr (bRawCopy && std::is_trivially_copyable_v<T>) {
      std::memcpy(static_cast<void*>(to), static_cast<const void*>(from), sizeof(T) * n);
    } else {
      for (std::uint32_t i = 0; i < n; ++i) to[i] = from[i];
    }
  }

  std::uint32_t m_count = 0;
  T* m_data = nullptr;
};
