/*
 * Exercises, without a port, the code that cuts a sample stream into records, the timer that pings
 * a quiet box, and the walker that hands a download's data records to a callback. The assembler
 * gets its record sizes from TestLength and needs Reset with the sample record length before Walk.
 * Walk packs the kept records at the front of the buffer and returns their length. PlaceCarry then
 * puts an incomplete tail at the front of the next read's buffer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/firmware_download.h"
#include "drivers/record_assembler.h"
#include "drivers/signal_interface.h"

namespace {

// A made-up stream: 0x1s samples of the run's length, 0x4x markers, and a
// model's own 0xFx record of 3 bytes.
size_t TestLength(uint8_t header, size_t sampleLength) {
  // The model's own records are sized here; other headers go to the shared length rule, which gets
  // the sample length set by Reset.
  if ((header & 0xF0) == 0xF0) return 3;
  return StreamRecordLength(header, sampleLength);
}

std::vector<uint8_t> Kept(const uint8_t* b, size_t n) { return {b, b + n}; }

TEST(RecordAssembler, CarriesARecordCutBetweenReadsAtEveryCut) {
  const std::vector<uint8_t> stream = {0x10, 1, 2, 3, 4, 0x40, 0x11, 5, 6, 7, 8, 0x40};
  // Both ends are included: cut 0 makes the first read empty and cut 12 the second.
  for (size_t cut = 0; cut <= stream.size(); ++cut) {
    RecordAssembler a(TestLength);
    a.Reset(5);  // header + two 16-bit values
    uint8_t buf[64];
    std::vector<uint8_t> out;
    std::memcpy(buf, stream.data(), cut);
    auto w = a.Walk(buf, cut, [](uint8_t*, size_t) { return RecordFate::Keep; });
    EXPECT_EQ(w.outcome, RecordAssembler::Outcome::Done);
    // The kept bytes must be copied out before PlaceCarry, which writes over the front of the same
    // buffer.
    out.insert(out.end(), buf, buf + w.length);
    // With a cut at 3 the first walk keeps nothing and holds 3 bytes. The second read goes in
    // behind them, and the next walk sees 3 + 9 = 12 bytes.
    size_t held = a.PlaceCarry(buf);
    std::memcpy(buf + held, stream.data() + cut, stream.size() - cut);
    w = a.Walk(buf, held + stream.size() - cut, [](uint8_t*, size_t) { return RecordFate::Keep; });
    out.insert(out.end(), buf, buf + w.length);
    EXPECT_EQ(out, stream) << "cut at " << cut;
    EXPECT_EQ(a.Carried(), 0u);
  }
}

TEST(RecordAssembler, FatesDecideWhatIsKeptAndWhereTheWalkEnds) {
  RecordAssembler a(TestLength);
  // A header and one 16-bit value, so 0x10, 0, 1 is a whole record.
  a.Reset(3);
  struct Case {
    const char* name;
    RecordFate forF0, forSecondSample;
    std::vector<uint8_t> kept;
    RecordAssembler::Outcome outcome;
  };
  const std::vector<uint8_t> stream = {0x10, 0, 1, 0xF0, 9, 9, 0x12, 0, 2, 0x40};
  const Case cases[] = {
      {"a model's record consumed", RecordFate::Drop, RecordFate::Keep,
       {0x10, 0, 1, 0x12, 0, 2, 0x40}, RecordAssembler::Outcome::Done},
      {"stream ends after a record", RecordFate::Drop, RecordFate::KeepAndEnd,
       {0x10, 0, 1, 0x12, 0, 2}, RecordAssembler::Outcome::Ended},
      {"a failure keeps what came before", RecordFate::Keep, RecordFate::Fail,
       {0x10, 0, 1, 0xF0, 9, 9}, RecordAssembler::Outcome::Failed},
  };
  for (const Case& c : cases) {
    uint8_t buf[64];
    // The stream is copied afresh for each case because Walk moves records within the buffer:
    // dropping the 0xF0 record shifts the 0x12 one from offset 6 to 3.
    std::memcpy(buf, stream.data(), stream.size());
    // KeepAndEnd still keeps the record it is returned for and leaves out the 0x40 after it; Fail
    // leaves out its own record as well.
    auto w = a.Walk(buf, stream.size(), [&](uint8_t* rec, size_t) {
      if (rec[0] == 0xF0) return c.forF0;
      if (rec[0] == 0x12) return c.forSecondSample;
      return RecordFate::Keep;
    });
    EXPECT_EQ(Kept(buf, w.length), c.kept) << c.name;
    EXPECT_EQ(w.outcome, c.outcome) << c.name;
  }
}

TEST(RecordAssembler, AnUnknownHeaderStopsTheWalkAfterTheGoodRecords) {
  RecordAssembler a(TestLength);
  // With length 1 a sample record is its header alone, so 0x10 is complete and 0x00 is read as the
  // next header. The walk does not search on for the later 0x40, nor does it carry the rest over.
  a.Reset(1);
  uint8_t buf[] = {0x40, 0x10, 0x00, 0x40};
  auto w = a.Walk(buf, sizeof buf, [](uint8_t*, size_t) { return RecordFate::Keep; });
  EXPECT_EQ(w.outcome, RecordAssembler::Outcome::BadRecord);
  EXPECT_EQ(Kept(buf, w.length), (std::vector<uint8_t>{0x40, 0x10}));
  EXPECT_EQ(a.Carried(), 0u);
}

TEST(KeepAlive, AQuietBoxIsPingedAndOnlyASilentPingIsALostBox) {
  using A = KeepAlive::Action;
  // A ping is due after more than 3000 ticks of silence, and its answer may take up to 1500. Both
  // limits are exclusive: heard at 1000, the box is pinged at 4001 and not at 4000, and 5501,
  // exactly 1500 after the ping, is not yet too late.
  KeepAlive k(3000, 1500);
  k.Heard(1000);
  EXPECT_EQ(k.Quiet(4000), A::None);   // quiet, not yet long
  EXPECT_EQ(k.Quiet(4001), A::Ping);
  EXPECT_EQ(k.Quiet(5501), A::None);   // the answer may take its time
  k.Heard(5600);                       // it answered: a live, quiet box
  EXPECT_EQ(k.Quiet(8000), A::None);
  EXPECT_EQ(k.Quiet(8601), A::Ping);
  // 10102 is 1501 ticks after the ping at 8601, one more than the answer may take.
  EXPECT_EQ(k.Quiet(10102), A::Dead);  // no answer: gone
  KeepAlive wrap(3000, 1500);          // the tick count wraps around
  // Unsigned subtraction gives 256 + 100 = 356 ticks between the two times, well under 3000. A
  // plain comparison of the two tick values would go wrong here.
  wrap.Heard(0xFFFFFF00u);
  EXPECT_EQ(wrap.Quiet(100), A::None);
}

TEST(FirmwareDownload, SendsDataRecordsInOrderAndRefusesStrangeOnes) {
  // The first line ends in CR LF and the others in LF alone, so both line ends are covered.
  std::string text = FormatSRecord('0', 0, reinterpret_cast<const uint8_t*>("HDR"), 3) + "\r\n";
  const uint8_t a[] = {1, 2}, b[] = {3};
  text += FormatSRecord('2', 0x100, a, 2) + "\n" + FormatSRecord('2', 0x102, b, 1) + "\n";
  text += FormatSRecord('8', 0x100, nullptr, 0) + "\n";
  std::vector<std::vector<uint8_t>> sent;
  auto send = [&](const SRecord& r) {
    sent.push_back(r.bytes);
    return true;
  };
  // "2" names the record type passed to the callback, "058" the types accepted without being sent.
  // The text holds types 0, 2, 2 and 8, so two records arrive.
  EXPECT_TRUE(WalkFirmwareDownload(text, "2", "058", send));
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0][0], 6);       // count: 3 address + 2 data + checksum
  // The bytes are the count, three address bytes, then data, which puts the first data byte at
  // index 4.
  EXPECT_EQ(sent[1][4], 3);
  sent.clear();
  // Type 1 is in neither list, so the walk fails although the records before it are good.
  EXPECT_FALSE(WalkFirmwareDownload(text + FormatSRecord('1', 0, a, 2), "2", "058", send));
  EXPECT_FALSE(WalkFirmwareDownload("S2xx\n", "2", "058", send));
  int calls = 0;
  // The callback refuses the first record and would accept later ones, so a walk that carried on
  // would leave calls at 2.
  EXPECT_FALSE(WalkFirmwareDownload(text, "2", "058", [&](const SRecord&) { return ++calls > 1; }));
  EXPECT_EQ(calls, 1);  // a refused record ends the walk
}

}  // namespace
