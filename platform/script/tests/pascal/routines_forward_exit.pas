program RoutinesForwardExit;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;
function IsOdd(n: Integer): Boolean; forward;

function IsEven(n: Integer): Boolean;
begin
  if n = 0 then Result := True else Result := IsOdd(n - 1);
end;

function IsOdd(n: Integer): Boolean;
begin
  if n = 0 then Result := False else Result := IsEven(n - 1);
end;

function FirstNegative(const a: array of Integer): Integer;
var i: Integer;
begin
  Result := -1;
  for i := 0 to High(a) do
    if a[i] < 0 then
    begin
      Result := i;
      Exit;
    end;
end;

procedure Early(stop: Boolean);
begin
  if stop then
  begin
    WriteLn('early');
    Exit;
  end;
  WriteLn('late');
end;
begin
  WriteLn(BoolToStr(IsEven(10), True) + ' ' + BoolToStr(IsEven(7), True));
  WriteLn(IntToStr(FirstNegative([3, 4, -2, 5])) + ' ' + IntToStr(FirstNegative([1, 2])));
  Early(True);
  Early(False);
end.
