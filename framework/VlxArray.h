// The one list type of the framework: a count and a block with room for at
// least that many elements. The block grows by doubling and shrinks by
// half once it is three quarters empty, so filling a list of n elements
// and emptying it again, from the end, costs O(n) in all: a dialog's
// controls and a project's layers run to hundreds of thousands. Only the
// first `count` slots of the block hold elements; the rest is raw memory.
//
// bRawCopy chooses how elements move: true copies bytes when the element
// type allows it (plain records, text buffers, pointers), false always goes
// through the element's own construction and assignment, so that elements
// owning memory are duplicated properly. An array of pointers never deletes
// what they point to.
//
// A change that needs memory it cannot get (a new block, or a copy of an
// element that owns memory) throws std::bad_alloc and leaves the array as
// it was. Removing needs no new block, except for elements that can only
// be copied, not moved without failing: those are rebuilt aside.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

template <class T, bool bRawCopy = true>
class VlxArray {
 public:
  VlxArray() = default;
  VlxArray(const VlxArray& other) { *this = other; }
  VlxArray(VlxArray&& other) noexcept { Swap(other); }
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
    const std::uint32_t old = m_count;
    if (old == m_capacity) {
      if (old == UINT32_MAX) throw std::bad_alloc();
      const std::uint32_t grown = old < 4 ? 4 : (old > UINT32_MAX / 2 ? UINT32_MAX : old * 2);
      Rebuild(grown, index, &value, 0);
    } else if (index == old) {
      ::new (static_cast<void*>(m_data + old)) T(value);
      ++m_count;
    } else if constexpr (kShiftsInPlace) {
      T copy(value);  // value may be one of the elements that move
      if constexpr (kBytes) {
        std::memmove(static_cast<void*>(m_data + index + 1), static_cast<const void*>(m_data + index),
                     sizeof(T) * (old - index));
        std::memcpy(static_cast<void*>(m_data + index), static_cast<const void*>(&copy), sizeof(T));
      } else {
        ::new (static_cast<void*>(m_data + old)) T(std::move(m_data[old - 1]));
        for (std::uint32_t i = old - 1; i > index; --i) m_data[i] = std::move(m_data[i - 1]);
        m_data[index] = std::move(copy);
      }
      ++m_count;
    } else {
      // Shifting by copies could fail half-way: build the new order aside.
      Rebuild(m_capacity, index, &value, 0);
    }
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
    if constexpr (kShiftsInPlace) {
      const std::uint32_t last = m_count - 1;
      if constexpr (kBytes) {
        std::memmove(static_cast<void*>(m_data + index), static_cast<const void*>(m_data + index + 1),
                     sizeof(T) * (last - index));
      } else {
        for (std::uint32_t i = index; i < last; ++i) m_data[i] = std::move(m_data[i + 1]);
        m_data[last].~T();
      }
      m_count = last;
    } else {
      Rebuild(m_capacity, index, nullptr, 1);
    }
    ShrinkIfSparse();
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
    Destroy(m_data, m_count);
    Free(m_data);
    m_data = nullptr;
    m_count = 0;
    m_capacity = 0;
  }

  VlxArray& operator=(const VlxArray& other) {
    if (this == &other) return *this;
    VlxArray copy;
    if (other.m_count != 0) {
      copy.m_data = Allocate(other.m_count);
      copy.m_capacity = other.m_count;
      CopyInto(copy.m_data, other.m_data, other.m_count, &copy.m_count);
    }
    Swap(copy);
    return *this;
  }
  VlxArray& operator=(VlxArray&& other) noexcept {
    if (this != &other) {
      Clear();
      Swap(other);
    }
    return *this;
  }

 private:
  static constexpr bool kBytes = bRawCopy && std::is_trivially_copyable_v<T>;
  static constexpr bool kShiftsInPlace =
      kBytes || (std::is_nothrow_move_constructible_v<T> && std::is_nothrow_move_assignable_v<T>);

  static T* Allocate(std::uint32_t n) {
    if (std::size_t(n) > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(::operator new(sizeof(T) * std::size_t(n), std::align_val_t(alignof(T))));
  }
  static void Free(T* block) {
    if (block) ::operator delete(static_cast<void*>(block), std::align_val_t(alignof(T)));
  }
  static void Destroy(T* from, std::uint32_t n) {
    if constexpr (!std::is_trivially_destructible_v<T>) {
      for (std::uint32_t i = 0; i < n; ++i) from[i].~T();
    }
  }

  // Constructs n elements at `to` from `from`; *built counts those made, so
  // that a failure half-way can be undone by the caller.
  static void CopyInto(T* to, T* from, std::uint32_t n, std::uint32_t* built) {
    if (n == 0) return;
    if constexpr (kBytes) {
      std::memcpy(static_cast<void*>(to), static_cast<const void*>(from), sizeof(T) * n);
      *built += n;
    } else {
      for (std::uint32_t i = 0; i < n; ++i, ++*built) ::new (static_cast<void*>(to + i)) T(from[i]);
    }
  }
  // The same, moving the elements instead when that cannot fail.
  static void RelocateInto(T* to, T* from, std::uint32_t n, std::uint32_t* built) {
    if constexpr (kBytes || !std::is_nothrow_move_constructible_v<T>) {
      CopyInto(to, from, n, built);
    } else {
      for (std::uint32_t i = 0; i < n; ++i, ++*built) ::new (static_cast<void*>(to + i)) T(std::move(from[i]));
    }
  }

  // Moves the elements into a new block of `capacity` slots, leaving out
  // `dropped` (0 or 1) elements at index and placing a copy of *inserted
  // (when given) there. The array is unchanged when this throws.
  void Rebuild(std::uint32_t capacity, std::uint32_t index, const T* inserted, std::uint32_t dropped) {
    T* block = Allocate(capacity);
    const std::uint32_t tail = m_count - index - dropped;
    const std::uint32_t tailFrom = index + dropped;
    const std::uint32_t tailTo = inserted ? index + 1 : index;
    std::uint32_t head = 0, middle = 0, rest = 0;
    try {
      // The inserted copy first: value may be one of the elements moved.
      if (inserted) ::new (static_cast<void*>(block + index)) T(*inserted), middle = 1;
      RelocateInto(block, m_data, index, &head);
      RelocateInto(block + tailTo, m_data + tailFrom, tail, &rest);
    } catch (...) {
      Destroy(block, head);
      Destroy(block + index, middle);
      Destroy(block + tailTo, rest);
      Free(block);
      throw;
    }
    const std::uint32_t count = head + middle + rest;
    Destroy(m_data, m_count);
    Free(m_data);
    m_data = block;
    m_count = count;
    m_capacity = capacity;
  }

  // Gives back half of a block that is three quarters empty. Best effort:
  // the removal has been made, so without memory the larger block stays.
  void ShrinkIfSparse() {
    if (m_capacity < 16 || m_count > m_capacity / 4) return;
    try {
      Rebuild(m_capacity / 2, m_count, nullptr, 0);
    } catch (...) {
    }
  }

  void Swap(VlxArray& other) noexcept {
    std::swap(m_count, other.m_count);
    std::swap(m_capacity, other.m_capacity);
    std::swap(m_data, other.m_data);
  }

  std::uint32_t m_count = 0;
  std::uint32_t m_capacity = 0;
  T* m_data = nullptr;
};
