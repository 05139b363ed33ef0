program ArrOrdinalIndex;
{ Arrays indexed by an enumeration, a Boolean and characters, and typed
  constants of them, as a report of punches per kind would use. }
{$mode delphi}
uses SysUtils;
type
  TPunch = (pkIn, pkOut, pkBreak, pkDoctor);
  TLetters = array['a'..'e'] of Integer;
const
  PunchNames: array[TPunch] of String = ('Prichod', 'Odchod', 'Prestavka', 'Lekar');
  YesNo: array[Boolean] of String = ('ne', 'ano');
var
  counts: array[TPunch] of Integer;
  flags: array[Boolean] of Integer;
  letters: TLetters;
  grid: array[TPunch, Boolean] of Char;
  p: TPunch;
  c: Char;
  b: Boolean;
  s: String;
begin
  for p := Low(counts) to High(counts) do
    counts[p] := Ord(p) * 10;
  counts[pkOut] := 5;
  Inc(counts[pkBreak]);
  for p := pkIn to pkDoctor do
    WriteLn(PunchNames[p] + '=' + IntToStr(counts[p]));
  WriteLn(IntToStr(Ord(Low(counts))) + ' ' + IntToStr(Ord(High(counts))) + ' ' + IntToStr(Length(counts)));
  flags[False] := 1;
  flags[True] := 2;
  WriteLn(IntToStr(flags[1 > 2]) + IntToStr(flags[2 > 1]) + ' ' + YesNo[counts[pkOut] > 3] + ' ' + YesNo[High(flags)]);
  for c := 'a' to 'e' do
    letters[c] := Ord(c) - Ord('a');
  s := '';
  for c := Low(letters) to High(letters) do
    s := s + c + IntToStr(letters[c]);
  WriteLn(s);
  for p := Low(TPunch) to High(TPunch) do
  begin
    b := p > pkOut;
    grid[p, b] := UpCase(PunchNames[p][2]);
    grid[p, not b] := PunchNames[p][1];
  end;
  s := '';
  for p := Low(TPunch) to High(TPunch) do
    s := s + grid[p, False] + grid[p, True] + grid[p, p > pkOut];
  WriteLn(s);
  p := pkDoctor;
  WriteLn(PunchNames[Succ(pkIn)] + ' ' + PunchNames[Pred(p)] + ' ' + IntToStr(SizeOf(counts)) + ' ' +
    IntToStr(SizeOf(PunchNames)));
end.
