program ArrConstTyped;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;
const
  Days: array[1..7] of String = ('Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat', 'Sun');
  Primes: array[0..4] of Integer = (2, 3, 5, 7, 11);
var i: Integer; s: String;
begin
  WriteLn(Days[1] + ' ' + Days[7] + ' ' + IntToStr(Primes[3]));
  for i := Low(Primes) to High(Primes) do
    s := s + IntToStr(Primes[i]) + ' ';
  WriteLn(Trim(s));
end.
