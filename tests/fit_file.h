// FIT files made for tests: a small encoder of definition and data messages, in either byte
// order, with compressed timestamps and developer fields, and the header and CRCs around them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class FitFile {
 public:
  struct Field {
    std::uint8_t number;
    std::uint8_t size;
    std::uint8_t baseType;
  };
  static constexpr Field kTimestamp{253, 4, 0x86};
  static constexpr Field kLatitude{0, 4, 0x85};
  static constexpr Field kLongitude{1, 4, 0x85};
  static constexpr Field kAltitude{2, 2, 0x84};
  static constexpr Field kEnhancedAltitude{78, 4, 0x86};
  static constexpr Field kHeartRate{3, 1, 0x02};
  static constexpr Field kEvent{0, 1, 0x00};
  static constexpr Field kEventType{1, 1, 0x00};

  // A definition of local type local for the global message, its fields in order.
  void Define(int local, std::uint16_t global, const std::vector<Field>& fields,
              bool bigEndian = false, const std::vector<std::uint8_t>& developerSizes = {}) {
    data_ += static_cast<char>(0x40 | (developerSizes.empty() ? 0 : 0x20) | local);
    data_ += '\0';
    data_ += static_cast<char>(bigEndian ? 1 : 0);
    Put(global, 2, bigEndian);
    data_ += static_cast<char>(fields.size());
    for (const Field& field : fields) {
      data_ += static_cast<char>(field.number);
      data_ += static_cast<char>(field.size);
      data_ += static_cast<char>(field.baseType);
    }
    if (!developerSizes.empty()) {
      data_ += static_cast<char>(developerSizes.size());
      for (std::size_t i = 0; i < developerSizes.size(); ++i) {
        data_ += static_cast<char>(i);
        data_ += static_cast<char>(developerSizes[i]);
        data_ += '\0';
      }
    }
    definitions_[local] = {fields, bigEndian, developerSizes};
  }

  // A data message of local type local: a value for each field of its definition, then the
  // developer fields' bytes (all 0x7F). With a compressed header: its seconds, 0 to 31.
  void Data(int local, const std::vector<std::uint64_t>& values, int compressedSeconds = -1) {
    const Definition& definition = definitions_[local];
    data_ += static_cast<char>(compressedSeconds >= 0 ? 0x80 | local << 5 | compressedSeconds
                                                      : local);
    for (std::size_t i = 0; i < definition.fields.size(); ++i) {
      Put(values[i], definition.fields[i].size, definition.bigEndian);
    }
    for (std::uint8_t size : definition.developerSizes) data_ += std::string(size, '\x7F');
  }

  void Raw(const std::string& bytes) { data_ += bytes; }

  // The whole file: a header of headerSize bytes (12 or 14), the data, the CRC (wrong when asked).
  std::string Bytes(int headerSize = 14, bool rightCrc = true) const {
    std::string file;
    file += static_cast<char>(headerSize);
    file += '\x20';  // protocol 2.0
    AppendLittle(file, 2185, 2);
    AppendLittle(file, data_.size(), 4);
    file += ".FIT";
    if (headerSize >= 14) AppendLittle(file, Crc(file), 2);
    file += data_;
    AppendLittle(file, Crc(file) ^ (rightCrc ? 0 : 0x5555), 2);
    return file;
  }

  // Degrees as semicircles, and a UTC time as FIT's seconds since 1989-12-31.
  static std::uint64_t Semicircles(double degrees) {
    const auto value = static_cast<std::int32_t>(degrees / 180.0 * 2147483648.0);
    return static_cast<std::uint32_t>(value);
  }
  static std::uint64_t Seconds(double dayCount) {
    return static_cast<std::uint64_t>((dayCount - 32873) * 86400.0 + 0.5);
  }

  static std::uint16_t Crc(const std::string& bytes) {
    static constexpr std::uint16_t kTable[16] = {0x0000, 0xCC01, 0xD801, 0x1400, 0xF001, 0x3C00,
                                                 0x2800, 0xE401, 0xA001, 0x6C00, 0x7800, 0xB401,
                                                 0x5000, 0x9C01, 0x8801, 0x4400};
    std::uint16_t crc = 0;
    for (unsigned char byte : bytes) {
      for (int half : {byte & 0xF, byte >> 4}) {
        const std::uint16_t low = kTable[crc & 0xF];
        crc = static_cast<std::uint16_t>(((crc >> 4) & 0x0FFF) ^ low ^ kTable[half]);
      }
    }
    return crc;
  }

 private:
  struct Definition {
    std::vector<Field> fields;
    bool bigEndian = false;
    std::vector<std::uint8_t> developerSizes;
  };

  static void AppendLittle(std::string& to, std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i) to += static_cast<char>(value >> (8 * i) & 0xFF);
  }
  void Put(std::uint64_t value, int size, bool bigEndian) {
    for (int i = 0; i < size; ++i) {
      const int shift = 8 * (bigEndian ? size - 1 - i : i);
      data_ += static_cast<char>(shift < 64 ? value >> shift & 0xFF : 0);
    }
  }

  std::string data_;
  Definition definitions_[16];
};
