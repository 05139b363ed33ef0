program AlgoSieve;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;
var sieve: array of Boolean; i, j, n: Integer;
begin
  SetLength(sieve, 101);
  for i := 2 to 100 do sieve[i] := True;
  for i := 2 to 10 do
    if sieve[i] then
    begin
      j := i * i;
      while j <= 100 do
      begin
        sieve[j] := False;
        j := j + i;
      end;
    end;
  n := 0;
  for i := 2 to 100 do if sieve[i] then Inc(n);
  WriteLn(IntToStr(n));
end.
