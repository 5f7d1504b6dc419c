#include "session/input_event_record.h"

namespace classic_event {
namespace {

void put16(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value >> 8);
    at[1] = static_cast<uint8_t>(value);
}

void put32(uint8_t* at, uint32_t value) {
    put16(at, value >> 16);
    put16(at + 2, value);
}

uint16_t get16(const uint8_t* at) {
    return static_cast<uint16_t>((at[0] << 8) | at[1]);
}

uint32_t get32(const uint8_t* at) {
    return (uint32_t{get16(at)} << 16) | get16(at + 2);
}

}  // namespace

void pack(const Fields& fields, uint8_t out[kRecordLength]) {
    put16(out + kWhatOffset, fields.what);
    put32(out + kMessageOffset, fields.message);
    put32(out + kWhenOffset, fields.when);
    put16(out + kWhereVOffset, static_cast<uint16_t>(fields.whereV));
    put16(out + kWhereHOffset, static_cast<uint16_t>(fields.whereH));
    put16(out + kModifiersOffset, fields.modifiers);
}

Fields unpack(const uint8_t record[kRecordLength]) {
    Fields fields;
    fields.what = get16(record + kWhatOffset);
    fields.message = get32(record + kMessageOffset);
    fields.when = get32(record + kWhenOffset);
    fields.whereV = static_cast<int16_t>(get16(record + kWhereVOffset));
    fields.whereH = static_cast<int16_t>(get16(record + kWhereHOffset));
    fields.modifiers = get16(record + kModifiersOffset);
    return fields;
}

}  // namespace classic_event
