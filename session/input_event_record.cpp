/*
 * Converts between host Fields and the 16-byte big-endian classic event record, writing or reading
 * each field at its fixed offset.
 */
#include "session/input_event_record.h"

#include "guest/core/big_endian.h"

namespace classic_event {
namespace {}  // namespace

void pack(const Fields& fields, uint8_t out[kRecordLength]) {
    write_be16(out + kWhatOffset, fields.what);
    write_be32(out + kMessageOffset, fields.message);
    write_be32(out + kWhenOffset, fields.when);
    // The casts keep the two's-complement bits, so a whereV of -1 is written as 0xFFFF, and
    // unpack's int16_t cast reads it back as -1.
    write_be16(out + kWhereVOffset, static_cast<uint16_t>(fields.whereV));
    write_be16(out + kWhereHOffset, static_cast<uint16_t>(fields.whereH));
    write_be16(out + kModifiersOffset, fields.modifiers);
}

Fields unpack(const uint8_t record[kRecordLength]) {
    Fields fields;
    fields.what = read_be16(record + kWhatOffset);
    fields.message = read_be32(record + kMessageOffset);
    fields.when = read_be32(record + kWhenOffset);
    fields.whereV = static_cast<int16_t>(read_be16(record + kWhereVOffset));
    fields.whereH = static_cast<int16_t>(read_be16(record + kWhereHOffset));
    fields.modifiers = read_be16(record + kModifiersOffset);
    return fields;
}

}  // namespace classic_event
