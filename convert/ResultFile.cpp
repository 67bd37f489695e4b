/*
 * Keeps a list of owned images, each holding a new File object for its path together with the
 * picture's size, resolution, preview divisors, lens data and colour mode. A File is reference
 * counted and, when asked to, deletes its path from disk once its last reference is released.
 * Every image gets the same page offset pointer the ResultFile was built with, so SetPageOffset
 * changes the offset seen by all of them.
 */
#include "convert/ResultFile.h"

#include <cstdio>

#include "convert/ResultWriter.h"

ResultFile::File::File(const char* path, int deleteOnRelease)
    : m_path(path ? path : ""), m_deleteOnRelease(deleteOnRelease) {}

ResultFile::File::~File() {
  // A null path is stored as empty, so nothing is removed for it.
  if (m_deleteOnRelease && !m_path.empty()) std::remove(m_path.c_str());
}

ResultFile::File* ResultFile::File::Release() {
  // acq_rel: the last holder must see every write of the others before the
  // file goes.
  if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) != 1) return this;
  delete this;
  return nullptr;
}

// The offset pointer is not owned and may be null; the page offset calls then do nothing.
ResultFile::ResultFile(VlxVector3* pageOffset) : m_pageOffset(pageOffset) {}

ResultFile::~ResultFile() { Clear(); }

void ResultFile::Clear() {
  for (std::unique_ptr<Image>& image : m_images) image.reset();
  m_images.clear();
}

ResultFile::Image* ResultFile::AddImage(NovarConvertApplication* application, VlxBaseVideoManager* videoManager,
                                        const char* path, const char* title, int deleteOnRelease,
                                        std::uint32_t width, std::uint32_t height, std::uint32_t dpiX,
                                        std::uint32_t dpiY, std::uint32_t previewDivisorX,
                                        std::uint32_t previewDivisorY, std::int32_t lensOrientation,
                                        double lensesPerInch, std::int32_t colourMode) {
  auto image = std::make_unique<Image>();
  image->m_application = application;
  image->m_videoManager = videoManager;
  image->m_file = new File(path, deleteOnRelease);
  image->m_title = title ? title : "";
  image->m_width = width;
  image->m_height = height;
  image->m_dpiX = dpiX;
  image->m_dpiY = dpiY;
  image->m_previewDivisorX = previewDivisorX;
  image->m_previewDivisorY = previewDivisorY;
  image->m_lensOrientation = lensOrientation;
  image->m_lensesPerInch = lensesPerInch;
  image->m_colourMode = colourMode;
  // The pointer is shared with the ResultFile, not copied.
  image->m_pageOffset = m_pageOffset;
  m_images.push_back(std::move(image));
  return m_images.back().get();
}

int ResultFile::IsPrintable() const {
  for (const std::unique_ptr<Image>& image : m_images)
    if (GetResultFileKind(image->GetPath()) > ResultWriter::kPsd) return 0;
  return 1;
}

void ResultFile::SetPageOffset(const VlxVector3& offset) {
  if (m_pageOffset) *m_pageOffset = offset;
}

void ResultFile::GetPageOffset(VlxVector3* offset) const {
  // With no offset pointer, or a null output, *offset is left unchanged.
  if (m_pageOffset && offset) *offset = *m_pageOffset;
}
