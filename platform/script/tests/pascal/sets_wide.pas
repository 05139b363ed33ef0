program SetsWide;
{ Sets of characters and of bytes: up to 256 elements. }
{$mode delphi}
uses SysUtils;
type
  TChars = set of Char;
  TBytes = set of Byte;
  TCodes = set of 0..255;
  TLower = set of 'a'..'z';
var
  vowels, seen, digits: TChars;
  b, other: TBytes;
  codes: TCodes;
  low: TLower;
  i: Integer;
  c: Char;
  s: String;

function ShowBytes(const x: TBytes): String;
var k: Integer;
begin
  Result := '';
  for k := 0 to 255 do
    if k in x then
      Result := Result + IntToStr(k) + ' ';
end;

function Count(x: TChars): Integer;
var k: Char;
begin
  Result := 0;
  for k := #0 to #255 do
    if k in x then
      Inc(Result);
end;

begin
  vowels := ['a', 'e', 'i', 'o', 'u', 'y'];
  digits := ['0'..'9'];
  seen := [];
  s := 'Docházka 2024: příchod a odchod';
  for i := 1 to Length(s) do
    if (Ord(s[i]) < 256) and (s[i] in vowels + digits) then
      Include(seen, s[i]);
  c := #0;
  s := '';
  for c := #32 to #127 do
    if c in seen then
      s := s + c;
  WriteLn(s + ' ' + IntToStr(Count(seen)) + ' ' + IntToStr(Count(vowels * seen)) + ' ' + IntToStr(Count(seen - digits)));
  WriteLn(BoolToStr(['a', 'e'] <= vowels, True) + ' ' + BoolToStr(vowels <= ['a', 'e'], True) + ' ' +
    BoolToStr(vowels = ['y', 'u', 'o', 'i', 'e', 'a'], True) + ' ' + BoolToStr(vowels <> seen, True));
  b := [0, 7, 64, 100..103, 200, 255];
  Exclude(b, 101);
  Include(b, 128);
  WriteLn(ShowBytes(b));
  other := [1..6, 200, 250..255];
  WriteLn(ShowBytes(b * other) + '| ' + ShowBytes(b - other) + '| ' + ShowBytes(b + [63, 65]));
  codes := [];
  for i := 0 to 255 do
    if i mod 37 = 0 then
      codes := codes + [i];
  s := '';
  for i := 0 to 255 do
    if i in codes then
      s := s + IntToStr(i) + ',';
  WriteLn(s + ' ' + BoolToStr(222 in codes, True) + ' ' + BoolToStr(223 in codes, True));
  low := ['a'..'c', 'x'];
  Include(low, 'q');
  s := '';
  for c := 'a' to 'z' do
    if c in low then
      s := s + c;
  WriteLn(s + ' ' + BoolToStr('q' in low, True) + ' ' + BoolToStr('A' in low, True));
end.
