program SetsArrays;
{$mode delphi}
uses SysUtils;

type
  TDay = (Mon, Tue, Wed, Thu, Fri, Sat, Sun);
  TDays = set of TDay;
  TGrid = array[1..3, 1..3] of Integer;

const
  Primes: array[0..4] of Integer = (2, 3, 5, 7, 11);
  Names: array[1..3] of String = ('one', 'two', 'three');
  Limit = 10;
  Twice = Limit * 2;
  Greeting = 'Hi' + '!';

var
  weekend, work: TDays;
  d: TDay;
  grid: TGrid;
  copyOf: TGrid;
  i, j, total: Integer;
  s: String;

begin
  weekend := [Sat, Sun];
  work := [Mon..Fri];
  s := '';
  for d := Mon to Sun do
    if d in weekend then
      s := s + 'W'
    else if d in work then
      s := s + 'w';
  WriteLn(s);
  if Sat in weekend + work then WriteLn('union');
  if not (Mon in weekend * work) then WriteLn('disjoint');
  work := work - [Wed];
  if not (Wed in work) then WriteLn('removed');
  if weekend = [Sun, Sat] then WriteLn('same set');
  total := 0;
  for i := 0 to 4 do
    total := total + Primes[i];
  WriteLn(IntToStr(total) + ' ' + Names[2] + ' ' + IntToStr(Twice) + ' ' + Greeting);
  for i := 1 to 3 do
    for j := 1 to 3 do
      grid[i, j] := i * 10 + j;
  copyOf := grid;
  grid[2, 2] := 0;
  WriteLn(IntToStr(grid[2][2]) + ' ' + IntToStr(copyOf[2, 2]) + ' ' + IntToStr(grid[3, 1]));
  if 5 in [1, 3, 5..7] then WriteLn('five');
  if not (4 in [1, 3, 5..7]) then WriteLn('not four');
  WriteLn(IntToStr(Ord(High(TDay))) + ' ' + IntToStr(Ord(Succ(Mon))));
end.
