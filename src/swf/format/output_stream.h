// Seekable output byte streams that the SWF writer writes to: in memory and to a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace clipray {

// A byte sink that can go back and overwrite what it already holds; records such as
// DefineButton2 patch forward offsets once the parts they skip are written.
class OutputStream {
 public:
  virtual ~OutputStream() = default;
  // Writes at the current position, overwriting or extending, and moves past the bytes.
  virtual void Write(const uint8_t* data, size_t size) = 0;
  virtual uint64_t Position() const = 0;
  // Moves to `position`, which must not lie beyond the end.
  virtual void Seek(uint64_t position) = 0;
  virtual uint64_t Size() const = 0;
  void WriteByte(uint8_t value) { Write(&value, 1); }
};

// Bytes held in memory; grows without zero-filling so that large bodies copy at memory speed.
class MemoryStream final : public OutputStream {
 public:
  MemoryStream() = default;
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;

  void Write(const uint8_t* data, size_t size) override;
  uint64_t Position() const override { return position_; }
  void Seek(uint64_t position) override;
  uint64_t Size() const override { return size_; }

  const uint8_t* Data() const { return data_.get(); }
  // Empties the stream; keeps the memory for reuse.
  void Clear();
  // Makes room for `capacity` bytes in all, so that writing up to there never reallocates.
  void Reserve(size_t capacity);
  // The bytes as text, for comparisons and for handing the whole stream on.
  std::string ToString() const;

 private:
  std::unique_ptr<uint8_t[]> data_;
  size_t capacity_ = 0;
  size_t size_ = 0;
  size_t position_ = 0;
};

// Counts what is written without keeping it: how long a record is before it is written.
class CountingStream final : public OutputStream {
 public:
  void Write(const uint8_t* /*data*/, size_t size) override;
  uint64_t Position() const override { return position_; }
  void Seek(uint64_t position) override;
  uint64_t Size() const override { return size_; }

 private:
  uint64_t position_ = 0;
  uint64_t size_ = 0;
};

// A file created (or truncated) for writing. Errors name the file and the reason.
class FileStream final : public OutputStream {
 public:
  explicit FileStream(const std::string& path);
  // Writes to `fd`, a file open for writing that the stream closes; errors name `name`.
  FileStream(int fd, const std::string& name);
  ~FileStream() override;
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;

  void Write(const uint8_t* data, size_t size) override;
  uint64_t Position() const override { return position_; }
  void Seek(uint64_t position) override;
  uint64_t Size() const override { return size_; }

  // Flushes and closes the file; raises SwfError when the last bytes cannot be written.
  void Close();
  const std::string& Path() const { return path_; }

 private:
  [[noreturn]] void Fail(const char* action, int error);

  std::string path_;
  std::FILE* file_ = nullptr;
  uint64_t position_ = 0;
  uint64_t size_ = 0;
};

}  // namespace clipray
